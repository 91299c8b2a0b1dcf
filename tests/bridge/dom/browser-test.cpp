// The browser object: attaching, detaching, its frames and the search for its window.
#include "tests/bridge/dom/page.h"

namespace {

HRESULT FindTopWindow(CTwBrowserImpl* browser, CKelComPtr<IHTMLWindow2>& window) {
    return browser->QueryService(IID_IWebBrowserApp, __uuidof(IHTMLWindow2), window.PutVoid());
}

CKelHolder<HWND, DestroyWindow> OpenWindow(const wchar_t* className, DWORD style) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CKelHolder<HWND, DestroyWindow>(
        CreateWindowW(className, L"", WS_POPUP | style, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace

TEST_CASE_FIXTURE(Page, "an attached browser leads to its one top frame") {
    CHECK(browser->Attach(nullptr, nullptr));
    CHECK(browser->GetCallback() != nullptr);
    CKelComPtr<IHTMLWindow2> window;
    CHECK(FindTopWindow(browser, window) == S_OK);
    CHECK(window.Get() == top.Get());
    CHECK(browser->QueryService(__uuidof(IHTMLWindow2), IID_IUnknown, window.PutVoid()) == E_NOINTERFACE);
    CHECK_FALSE(Query<IWebBrowser2>(browser));
}

TEST_CASE_FIXTURE(Page, "detaching empties the frames that the engine keeps, and frees the others") {
    bool topGone = false;
    WatchFrame(top, topGone);
    top = nullptr;
    child->SetUrl(L"https://example.test/");
    child->SetReadyState(L"complete");
    int unsitings = 0;
    onSetSite = [&](IUnknown* site) {
        unsitings += !site;
        browser->Detach();
        return S_OK;
    };
    browser->Detach();

    CHECK(topGone);
    CHECK(unsitings == 1);
    CHECK(liveObjects == 0);
    CHECK(Get(child, &IHTMLDocument2::get_URL) == L"");
    CHECK(Get(child, &IHTMLDocument2::get_readyState) == L"initial");
    CKelComPtr<CJSCallback> script;
    CHECK_FALSE(child->GetFrameCallback(script));
    CKelComPtr<IHTMLWindow2> window;
    CHECK(FindTopWindow(browser, window) == E_NOINTERFACE);
    child = nullptr;
    CHECK(ReferencesOf(browser) == 1);
}

TEST_CASE_FIXTURE(Page, "a sink that dies with its frame may detach the browser again and add a frame") {
    auto sink = Sink::Make(__uuidof(DWebBrowserEvents), {});
    sink->onDestroy = [&] {
        browser->Detach();
        CKelComPtr<CTwBrowserFrameImpl> late;
        CHECK(browser->CreateFrame(L"late", false, late, nullptr));
    };
    Connect(child, __uuidof(DWebBrowserEvents), sink.Get());
    sink = {};
    top = child = nullptr;
    browser->Detach();
    CHECK(ReferencesOf(browser) == 1);
}

TEST_CASE("a browser that fails to attach leaves nothing behind once it is detached") {
    Engine engine;
    const CKelComPtr<CTwBrowserImpl> browser = CComObject<CTwBrowserImpl>::Create();
    SUBCASE("no engine") {
        g_strEngineDllPath += L".missing";
    }
    SUBCASE("no helper") {
        engine.makesHelpers = false;
    }
    SUBCASE("the helper refuses its site") {
        engine.onSetSite = [](IUnknown*) { return E_FAIL; };
    }
    SUBCASE("the helper has the browser removed while it is being sited") {
        engine.onSetSite = [&](IUnknown* site) {
            if (site)
                browser->Detach();
            CHECK(engine.liveObjects > 0);
            return S_OK;
        };
    }
    CHECK_FALSE(browser->Attach(nullptr, Scripts::Callback<L'B'>()));
    CHECK(browser->GetCallback() == nullptr);
    browser->Detach();
    CHECK(ReferencesOf(browser) == 1);
    CHECK(engine.liveObjects == 0);
}

TEST_CASE_FIXTURE(Page, "the top frame is reused under a new id, and any other is replaced") {
    top->SetUrl(L"https://old.test/");
    CKelComPtr<CTwBrowserFrameImpl> frame;
    REQUIRE(browser->CreateFrame(L"top2", true, frame, nullptr));
    CHECK(frame.Get() == top.Get());
    CHECK(top->GetId() == L"top2");
    CHECK(top->GetUrl().IsEmpty());
    CHECK_FALSE(browser->FindFrame(L"unknown", frame));
    CHECK(frame.Get() == top.Get());
    CHECK(browser->FindFrame(L"top", frame));

    CKelComPtr<CTwBrowserFrameImpl> replacement;
    REQUIRE(browser->CreateFrame(L"child", false, replacement, nullptr));
    CHECK(browser->FindFrame(L"child", frame));
    CHECK(frame.Get() == replacement.Get());
    CHECK(ReferencesOf(static_cast<IWebBrowser2*>(child)) == 1);
}

TEST_CASE_FIXTURE(Page, "the window of a class is a visible one, and is kept when no other is found") {
    const auto hidden = OpenWindow(L"MozillaWindowClass", 0);
    browser->FindMozillaWindow();
    CHECK(browser->GetMozillaWindow() == nullptr);

    auto shown = OpenWindow(L"MozillaWindowClass", WS_VISIBLE);
    const HWND handle = shown;
    const auto other = OpenWindow(L"OtherClass", WS_VISIBLE);
    browser->FindMozillaWindow();
    CHECK(Get(child, &IOleWindow::GetWindow) == handle);
    shown.Free();
    browser->FindMozillaWindow();
    CHECK(browser->GetMozillaWindow() == handle);
}
