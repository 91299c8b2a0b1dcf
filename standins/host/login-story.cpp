// From attach to unload, with a login page and a login prompt in between.
#include <algorithm>
#include <fstream>

#include "standins/browser/browser.h"
#include "standins/host/host.h"
#include "tw-settings.h"

namespace {

constexpr wchar_t kPage[] = L"https://example.test/";
constexpr wchar_t kLoginFrame[] = L"https://example.test/login";

class LoginStory {
public:
    LoginStory() {
        m_browser.onStep = [](const std::wstring& line, IUnknown*) { Say(L"    " + line); };
    }

    void Attach(const std::filesystem::path& folder) {
        Heading(L"The hook attaches the add-on to a running Firefox.");
        std::filesystem::create_directory(folder / "Firefox");
        std::ofstream(folder / "Firefox" / "js.manifest") << "# the add-on's components\n";
        Say(L"TW_AttachByHook2W");
        Require(m_browser.Attach((folder / "hook.dll").wstring()) == S_OK, "attach");
        Saw(L"xpcom: CreateInstance");
    }

    void Start() {
        Heading(L"The add-on shakes hands and has the engine loaded.");
        Send({L"Hi", m_browser.Script(L"add-on", {{L"hi", L"hi"}}), kProductVersionText});
        Send({L"Initialize", true});
        Saw(L"engine: SetProp external-attach=true");
    }

    void LoadPage() {
        Heading(L"A tab loads a page whose login form is in a child frame.");
        const std::wstring search = FieldList({{L"q", L"search"}});
        const std::wstring login = FieldList({{L"user", L"text"}, {L"pass", L"password"}, {L"go", L"submit"}});
        Send({L"AddBrowser", L"tab", m_browser.Script(L"tab")});
        Send({L"AddFrame", L"tab", L"top", true, kPage, L"loading",
              m_browser.Script(L"page", {{L"GetInputElements", search}})});
        Send({L"AddFrame", L"tab", L"child", false, kLoginFrame, L"complete",
              m_browser.Script(L"form", {{L"GetInputElements", login}})});
        Send({L"UpdateFrame", L"tab", L"top", L"", L"complete"});
        Saw(L"event: DocumentComplete " + std::wstring(kPage));
    }

    void FillForm() {
        Heading(L"The user presses Fill. The engine reads the fields and fills them.");
        Send({L"OnMessage", L"tab", L"", L"command", L"FillForms", L""});
        Saw(LR"(script form: SetFieldValue("pass", "correct horse"))");
    }

    void AnswerPrompt() {
        Heading(L"A login prompt opens. The engine fills and accepts it.");
        Send({L"OnPromptOpened", L"tab", m_browser.Script(L"prompt", {{L"GetUrl", kPage}})});
        Saw(L"script prompt: Accept()");
        Send({L"OnMessage", L"tab", L"", L"dialogaccept", L"", L""});
        Saw(L"engine: the prompt was accepted");
    }

    void Leave() {
        Heading(L"The hook detaches, the add-on shuts down, and the DLL unloads.");
        Say(L"TW_DetachByHook");
        Require(m_browser.Detach() == S_OK, "detach");
        Saw(L"xpcom: NotifyObservers tarnwick-detach");
        Send({L"Uninitialize"});
        Saw(L"engine: unloaded with 0 objects");
        m_browser.Unload();
        Require(!m_browser.IsBridgeLoaded(), "the DLL is still loaded");
        Say(L"tw-firefox.dll is gone from the process.");
    }

private:
    void Send(const std::vector<Argument>& command) {
        std::wstring line = L"tw";
        for (const Value& argument : command) {
            if (argument.szValue && *argument.szValue)
                line += L" " + std::wstring(argument.szValue);
        }
        Say(line);
        Require(m_browser.Send(command).succeeded, "the command failed");
    }

    void Saw(const std::wstring& step) {
        Require(std::ranges::count(m_browser.TakeSteps(), step) == 1, "a step is missing");
    }

    Browser m_browser;
};

}  // namespace

void TellLoginStory(const std::filesystem::path& folder) {
    LoginStory story;
    story.Attach(folder);
    story.Start();
    story.LoadPage();
    story.FillForm();
    story.AnswerPrompt();
    story.Leave();
}
