// The frame's events, the broadcasts about prompt dialogs, and the dialog itself.
#include "bridge/dom/prompt-proxy.h"
#include "bridge/dom/ready-state.h"
#include "tests/bridge/dom/page.h"
#include "tests/support/assert-recorder.h"

namespace {

class Listener : public CComObjectRoot, public IMozPromptDialogListener {
public:
    STDMETHODIMP OnDialogOpened(IMozPromptDialog* opened, HWND openedWindow) override {
        dialog = opened;
        window = openedWindow;
        return Hear("opened ");
    }
    STDMETHODIMP OnDialogAccept() override { return Hear("accept "); }
    STDMETHODIMP OnDialogCancel() override { return Hear("cancel "); }

    std::string heard;
    HRESULT answer = S_OK;
    bool answersQuery = true;
    IMozPromptDialog* dialog = nullptr;
    HWND window = nullptr;

protected:
    IUnknown* FindInterface(REFIID) { return answersQuery ? this : nullptr; }

private:
    HRESULT Hear(const char* news) {
        heard += news;
        return answer;
    }
};

CKelComPtr<CTwFirefoxPromptProxyImpl> MakeDialog(CJSCallback* script) {
    const CKelComPtr<CTwFirefoxPromptProxyImpl> dialog = CComObject<CTwFirefoxPromptProxyImpl>::Create();
    CHECK(dialog->Bind(script, nullptr) == (script != nullptr));
    return dialog;
}

}  // namespace

TEST_CASE_FIXTURE(Page, "each event reaches its own point with its id and arguments") {
    CComVariant url(L"https://example.test/");
    std::string log;
    CKelComPtr<IEnumConnectionPoints> points;
    REQUIRE(child->EnumConnectionPoints(points.Put()) == S_OK);
    std::vector<CComRef<Sink>> sinks;
    for (const char* name : {"old", "browser", "window", "document"}) {
        CKelComPtr<IConnectionPoint> point;
        REQUIRE(points->Next(1, point.Put(), nullptr) == S_OK);
        const IID events = Get(point, &IConnectionPoint::GetConnectionInterface);
        sinks.push_back(Sink::Make(events, [&, name](DISPID event, const DISPPARAMS& arguments) {
            log += name + (":" + std::to_string(event)) + "/" + std::to_string(arguments.cArgs) + " ";
            CHECK(arguments.cNamedArgs == 0);
            if (const VARIANT* values = arguments.rgvarg) {
                CHECK((values[0].vt == 0x400C && values[0].pvarVal == &url));
                CHECK((values[1].vt == VT_DISPATCH && values[1].pdispVal == Query<IWebBrowser2>(top).Get()));
            }
            return S_OK;
        }));
        Connect(child, events, sinks.back().Get());
    }
    const ULONG references = ReferencesOf(static_cast<IWebBrowser2*>(top));
    child->FireNavigateComplete2(top, &url);
    child->FireDocumentComplete(top, &url);
    child->FireWindowOnLoad();
    child->FireWindowOnUnload();
    child->FireDocumentOnReadyStateChange();
    CHECK(log == "browser:252/2 browser:259/2 window:1003/0 window:1008/0 document:-609/0 ");
    CHECK(sinks[1]->calledAsEvent);
    CHECK(ReferencesOf(static_cast<IWebBrowser2*>(top)) == references);
}

TEST_CASE_FIXTURE(Page, "both frames of an event outlive a sink that removes the browser") {
    bool topGone = false, childGone = false;
    WatchFrame(top, topGone);
    WatchFrame(child, childGone);
    int calls = 0;
    const auto sink = Sink::Make(__uuidof(DWebBrowserEvents2), [&](DISPID, const DISPPARAMS&) {
        ++calls;
        Close();
        CHECK_FALSE((topGone || childGone));
        return S_OK;
    });
    Connect(top, __uuidof(DWebBrowserEvents2), sink.Get());
    Connect(top, __uuidof(DWebBrowserEvents2), sink.Get());
    CComVariant url(L"u");
    top->FireDocumentComplete(child, &url);
    CHECK(calls == 2);
    CHECK((topGone && childGone));
}

TEST_CASE("ready states are numbered in the order of loading, and case counts") {
    int number = 0;
    for (const wchar_t* text :
         {L"", L"Complete", L"uninitialized", L"initial", L"loading", L"loaded", L"interactive", L"complete"})
        CHECK(static_cast<int>(TwReadyStateToNumber(text)) == number++);
}

TEST_CASE_FIXTURE(Page, "a broadcast answers what the last listener answered") {
    CHECK(child->OnDialogAccept() == E_FAIL);
    const CKelComPtr<Listener> first = CComObject<Listener>::Create(), second = CComObject<Listener>::Create();
    Connect(child, IID_IMozPromptDialogListener, first);
    Connect(child, IID_IMozPromptDialogListener, second);
    first->answer = E_ABORT;
    second->answer = S_FALSE;
    const auto dialog = MakeDialog(nullptr);
    CHECK(child->OnDialogOpened(dialog, GetDesktopWindow()) == S_FALSE);
    CHECK((second->dialog == dialog.Get() && second->window == GetDesktopWindow()));
    CHECK(child->OnDialogAccept() == S_FALSE);
    second->answersQuery = false;
    CHECK(child->OnDialogCancel() == E_ABORT);
    CHECK(first->heard == "opened accept cancel ");
    CHECK(second->heard == "opened accept ");
}

TEST_CASE_FIXTURE(Scripts, "a dialog passes its members on to its script") {
    const auto dialog = MakeDialog(Callback<L'D'>());
    const CComBSTR name(L"login");
    CComBSTR value;
    CHECK(Get(dialog, &IMozPromptDialog::GetUrl) == L"answer");
    CHECK(dialog->GetField(name, value.Put()) == S_OK);
    CHECK(dialog->PutField(name, value) == S_OK);
    CHECK(dialog->Accept() == S_OK);
    CHECK(dialog->GetUrl(nullptr) == E_POINTER);
    CHECK(dialog->GetField(name, nullptr) == E_POINTER);
    CHECK(TakeCalls() == L"D(GetUrl)D(GetField,login)D(PutField,login,answer)D(Accept)");
}

TEST_CASE_FIXTURE(Scripts,
                  "a dialog whose script fails, is withdrawn or is missing answers as a failed call, quietly") {
    const std::function<CKelComPtr<CTwFirefoxPromptProxyImpl>()> dialogs[] = {
        [&] {
            onCall = [](auto&) { return false; };
            return MakeDialog(Callback<L'D'>());
        },
        [&] {
            const auto dialog = MakeDialog(Callback<L'W'>());
            // Another callback over the same function withdraws it as it goes.
            Callback<L'W'>();
            return dialog;
        },
        [&] { return MakeDialog(nullptr); },
    };
    AssertRecorder recorder(AssertRecorder::OnFatal::Throw);
    for (const auto& make : dialogs) {
        CAPTURE(&make - dialogs);
        const auto dialog = make();
        const CComBSTR name(L"login");
        BSTR untouched = name;
        CHECK(Get(dialog, &IMozPromptDialog::GetUrl) == L"");
        CHECK(dialog->GetField(name, &untouched) == S_FALSE);
        CHECK(untouched == name.Get());
        CHECK(dialog->PutField(name, name) == S_OK);
        CHECK(dialog->Accept() == S_OK);
    }
    CHECK(recorder.Take() == "");
}

TEST_CASE_FIXTURE(Scripts, "a prompt reaches the top frame's listeners only with a script") {
    const Engine engine;
    const CKelComPtr<CTarnwickProxy> proxy = new CTarnwickProxy;
    REQUIRE(proxy->AddBrowser(L"tab", Callback<L'B'>()));
    CKelComPtr<CTwBrowserImpl> browser;
    REQUIRE(proxy->FindBrowser(L"tab", browser));
    const CKelComPtr<Listener> listener = CComObject<Listener>::Create();
    Connect(browser->GetTopFrame(), IID_IMozPromptDialogListener, listener);
    CHECK_FALSE(proxy->OnPromptOpened(L"tab", nullptr));
    CHECK(listener->heard.empty());
    CHECK(proxy->OnPromptOpened(L"tab", Callback<L'D'>()));
    CHECK(listener->heard == "opened ");
    proxy->Uninitialize();
}
