// The DLL as a guest: it stays while it is needed, goes afterwards, and leaves nothing behind.
#include <clocale>

#include "bridge/tw-engine-interfaces.h"
#include "platform/com-holders.h"
#include "platform/seh-guard.h"
#include "standins/mozalloc/mozalloc.h"
#include "tests/support/built-file.h"
#include "tests/support/on-another-thread.h"
#include "tests/support/open-tab.h"
#include "tests/support/process-census.h"

namespace {

constexpr DWORD kPatience = 60000;

template <class Interface>
CComRef<Interface> As(IUnknown& object) {
    CComRef<Interface> part;
    object.QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(part.Put()));
    return part;
}

bool IsBridgeLoaded() {
    return GetModuleHandleW(L"tw-firefox.dll") != nullptr;
}

// As an engine might, keeps a prompt and with it the proxy.
CComRef<IUnknown> KeepPrompt(OpenTab& tab) {
    CComRef<IUnknown> prompt;
    tab.onStep = [&](const std::wstring&, IUnknown* subject) {
        if (subject)
            prompt = CComRef(subject);
    };
    tab.Send({L"OnPromptOpened", L"tab", tab.Script(L"prompt")});
    tab.onStep = nullptr;
    return prompt;
}

// Returns the thread that `work` started.
HANDLE ThreadStartedBy(const auto& work) {
    const std::set<DWORD> before = ThreadIds();
    work();
    for (const DWORD id : ThreadIds()) {
        if (!before.contains(id))
            return OpenThread(SYNCHRONIZE, FALSE, id);
    }
    return nullptr;
}

HANDLE ReleaseLast(auto& object) {
    return ThreadStartedBy([&] { object = {}; });
}

bool Ends(HANDLE thread) {
    const bool ended = WaitForSingleObject(thread, kPatience) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

void VisitPage(OpenTab& tab) {
    const Answers form = {{L"GetInputElements", FieldList({{L"user", L"text"}})}};
    REQUIRE(tab.Send({L"AddFrame", L"tab", L"child", false, L"child:", L"complete", tab.Script(L"child", form)}));
    REQUIRE(tab.Send({L"OnMessage", L"tab", L"", L"command", L"FillForms", L""}));
    REQUIRE(tab.Send({L"OnPromptOpened", L"tab", tab.Script(L"prompt")}));
    REQUIRE(tab.Send({L"RemoveFrame", L"tab", L"child", true}));
}

}  // namespace

TEST_CASE("the DLL outlives its last object, and unloads itself when the releasing thread ends") {
    HANDLE unloader = nullptr;
    OnAnotherThread([&] {
        OpenTab tab;
        auto prompt = KeepPrompt(tab);
        tab.Send({L"Uninitialize"});
        tab.Unload();
        CHECK(static_cast<IMozPromptDialog*>(prompt.Get())->Accept() == S_OK);
        CHECK(tab.TakeSteps().back() == L"engine: unloaded with 0 objects");
        unloader = ReleaseLast(prompt);
        CHECK(IsBridgeLoaded());
    });
    REQUIRE(Ends(unloader));
    CHECK_FALSE(IsBridgeLoaded());
}

TEST_CASE("a new command on the releasing thread has the kept reference given back at once") {
    OpenTab tab;
    auto prompt = KeepPrompt(tab);
    tab.Send({L"Uninitialize"});
    const HANDLE unloader = ReleaseLast(prompt);
    tab.Send({L"IsDebug"});
    REQUIRE(Ends(unloader));
    CHECK(IsBridgeLoaded());
    tab.Unload();
    CHECK_FALSE(IsBridgeLoaded());
}

TEST_CASE("a proxy that goes late leaves its successor's scripts live") {
    OpenTab tab;
    auto prompt = KeepPrompt(tab);
    tab.Send({L"Uninitialize"});
    tab.Send({L"Initialize", false});
    tab.Open();
    prompt = {};
    CHECK(tab.StepsOf({L"OnMessage", L"tab", L"", L"command", L"CheckForms", L""}).at(1) ==
          L"script top: GetInputElements()");
}

TEST_CASE("the engine stays loaded under a call of its own and under the bridge's calls in it, outside any command") {
    const struct {
        const wchar_t* step;
        HRESULT (*call)(IUnknown& frame);
    } cases[] = {
        {L"script top: Quit()",
         [](IUnknown& frame) {
             return As<ITarnwickJSHost>(frame)->CallScriptFunction(CComBSTR(L"Quit"), 0, nullptr, nullptr, nullptr,
                                                                   nullptr, nullptr, nullptr);
         }},
        {L"engine: the prompt was accepted",
         [](IUnknown& frame) { return As<IMozPromptDialogListener>(frame)->OnDialogAccept(); }},
    };
    for (const auto& c : cases) {
        CAPTURE(Printable(c.step));
        OpenTab tab;
        CComRef<IUnknown> frame;
        tab.onStep = [&](const std::wstring& step, IUnknown* subject) {
            if (subject)
                frame = CComRef(subject);
            if (step == c.step)
                tab.Send({L"Uninitialize"});
        };
        tab.Send({L"UpdateFrame", L"tab", L"top", L"", L"loaded"});
        REQUIRE(frame);
        CHECK(c.call(*frame.Get()) == S_OK);
        const HANDLE unloader = ReleaseLast(frame);
        CHECK(GetModuleHandleW(L"Tarnwick.dll"));
        tab.Send({L"IsDebug"});
        CHECK_FALSE(GetModuleHandleW(L"Tarnwick.dll"));
        CHECK(Ends(unloader));
    }
}

TEST_CASE("a host that closes the DLL from inside a command has it go once the command has returned") {
    HANDLE unloader = nullptr;
    OnAnotherThread([&] {
        OpenTab tab;
        tab.onStep = [&](const std::wstring& step, IUnknown*) {
            if (step == L"engine: show the options") {
                tab.Send({L"Uninitialize"});
                tab.Unload();
            }
        };
        unloader = ThreadStartedBy([&] { CHECK(tab.Send({L"ShowOptions"})); });
        CHECK(IsBridgeLoaded());
    });
    REQUIRE(Ends(unloader));
    CHECK_FALSE(IsBridgeLoaded());
}

TEST_CASE("a process that ends with the DLL in use calls nothing of the engine's after its detach") {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::wstring command = L"\"" + BuiltFile(L"leave-open.exe") + L"\"";
    REQUIRE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    const CKelHandle thread(process.hThread);
    const CKelHandle ended(process.hProcess);
    REQUIRE(WaitForSingleObject(ended, kPatience) == WAIT_OBJECT_0);
    DWORD code = 0;
    CHECK(GetExitCodeProcess(ended, &code));
    CHECK(code == 0);
}

TEST_CASE("an exception that the host handles leaves no count taken") {
    OpenTab tab;
    // Without a proxy, of which the abandoned command would keep a reference.
    tab.Send({L"Uninitialize"});
    tab.onStep = [](const std::wstring&, IUnknown*) { RaiseForeignCppException(); };
    Argument greeting[] = {L"Hi", tab.Script(L"add-on"), kProductVersionText};
    CHECK_FALSE(RunGuarded(HandleEveryException, [&] { tab.tw(std::size(greeting), greeting, nullptr); }));
    tab.onStep = nullptr;

    tab.Send({L"Initialize", false});
    tab.Open();
    auto prompt = KeepPrompt(tab);
    CHECK(tab.StepsOf({L"Uninitialize"}).back() == L"engine: unloaded with 0 objects");
    const HANDLE unloader = ReleaseLast(prompt);
    tab.Send({L"IsDebug"});
    CHECK(Ends(unloader));
}

TEST_CASE("a new thread leaves the host's locale alone") {
    const Browser browser;
    const std::string chosen = setlocale(LC_ALL, "German");
    OnAnotherThread([] {});
    CHECK(setlocale(LC_ALL, nullptr) == chosen);
    setlocale(LC_ALL, "C");
}

TEST_CASE("browsers and frames come and go without growth") {
    OpenTab tab;
    const auto round = [&] {
        for (int page = 0; page < 5; ++page)
            VisitPage(tab);
        const long blocksOfOpenTab = StandinLiveBlocks();
        REQUIRE(tab.Send({L"RemoveBrowser", L"tab"}));
        tab.Open();
        tab.TakeSteps();
        return blocksOfOpenTab;
    };
    const long first = round();
    for (int count = 0; count < 200; ++count)
        REQUIRE(round() == first);
}

TEST_CASE("a hundred loads leave no module, handle, thread, slot or block behind") {
    const auto round = [] {
        {
            OpenTab tab;
            VisitPage(tab);
        }
        REQUIRE_FALSE(IsBridgeLoaded());
        REQUIRE_FALSE(GetModuleHandleW(L"Tarnwick.dll"));
    };
    const long blocks = StandinLiveBlocks();
    round();
    const int handles = OpenHandles();
    const size_t threads = ThreadIds().size();
    const DWORD slot = NextTlsIndex();
    for (int count = 0; count < 100; ++count)
        round();
    CHECK(StandinLiveBlocks() == blocks);
    CHECK(OpenHandles() == handles);
    CHECK(ThreadIds().size() == threads);
    CHECK(NextTlsIndex() == slot);
}
