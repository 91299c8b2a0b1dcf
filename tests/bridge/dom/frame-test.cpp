// The frame's interfaces and members, as the engine calls them.
#include <regex>

#include "portable/base/kel-osver.h"
#include "tests/bridge/dom/page.h"
#include "tests/support/assert-recorder.h"

namespace {

HRESULT CallScript(CTwBrowserFrameImpl* frame, const wchar_t* name, VARIANT* result = nullptr,
                   std::array<VARIANT*, 5> arguments = {}) {
    const auto [a, b, c, d, e] = arguments;
    return frame->CallScriptFunction(CComBSTR(name), 0, a, b, c, d, e, result);
}

}  // namespace

TEST_CASE_FIXTURE(Page, "all parts of a frame are one object, but for the connection points") {
    const auto identity = Query<IUnknown>(child);
    for (const IID& id :
         {IID_ITarnwickJSHostFirefox, IID_ITarnwickJSHost, IID_IMozPromptDialogListener, IID_IOleWindow,
          IID_IServiceProvider, IID_IWebBrowser, IID_IWebBrowserApp, IID_IWebBrowser2, __uuidof(IHTMLWindow2),
          __uuidof(IHTMLDocument), __uuidof(IHTMLDocument2), IID_IConnectionPointContainer, IID_IPropertyBag})
        CHECK(Query<IUnknown>(Query<IUnknown>(child, id)).Get() == identity.Get());
    for (const IID& id : {IID_IDispatch, __uuidof(HTMLDocumentEvents), __uuidof(IHTMLFramesCollection2)})
        CHECK_FALSE(Query<IUnknown>(child, id));
    for (const IID& id : {__uuidof(DWebBrowserEvents), __uuidof(DWebBrowserEvents2), __uuidof(HTMLWindowEvents)})
        CHECK((Get(Query<IConnectionPoint>(child, id), &IConnectionPoint::GetConnectionInterface) == id));

    const auto document = Query<IHTMLDocument2>(child);
    CHECK(Get(child, &IWebBrowser2::get_Document).Get() == document.Get());
    CHECK(Get(document, &IHTMLDocument2::get_parentWindow).Get() == Query<IHTMLWindow2>(child).Get());
}

TEST_CASE_FIXTURE(Page, "a frame answers from what is stored") {
    child->SetUrl(L"https://example.test/");
    g_strExePath = L"C:\\Host\\host.exe";
    g_strExeFolder = L"C:\\Host";
    CHECK(Get(child, &IWebBrowser2::get_LocationURL) == L"https://example.test/");
    CHECK(Get(child, &IHTMLDocument2::get_URL) == L"https://example.test/");
    CHECK(Get(child, &IWebBrowser2::get_FullName) == L"C:\\Host\\host.exe");
    CHECK(Get(child, &IWebBrowser2::get_Path) == L"C:\\Host");
    CHECK(Get(child, &IWebBrowser2::get_Name) == L"Tarnwick Plugin");

    const std::pair<const wchar_t*, const wchar_t*> states[] = {
        {L"COMPLETE", L"COMPLETE"}, {L"uninitialized", L"uninitialized"},
        {L"INITIAL", L"initial"},   {L"loading ", L"initial"},
        {L"", L"initial"},
    };
    for (const auto& state : states) {
        child->SetReadyState(state.first);
        CHECK(Get(child, &IHTMLDocument2::get_readyState) == state.second);
    }
}

TEST_CASE_FIXTURE(Page, "null out-pointers are refused") {
    for (const HRESULT result :
         {top->get_Document(nullptr), top->get_LocationURL(nullptr), top->get_Busy(nullptr), top->get_Name(nullptr),
          top->get_HWND(nullptr), top->get_FullName(nullptr), top->get_Path(nullptr), top->get_all(nullptr),
          top->get_readyState(nullptr), top->get_URL(nullptr), top->get_parentWindow(nullptr),
          top->get_ShowToolbar(nullptr), top->get_ToolbarState(nullptr), top->get_PositionFlag(nullptr)})
        CHECK(result == E_INVALIDARG);
    AssertRecorder recorder;
    for (const HRESULT result :
         {top->GetWindow(nullptr), top->get_frames(nullptr), top->ShowBrowserBar(nullptr, nullptr, nullptr),
          top->Read(L"version", nullptr, nullptr)})
        CHECK(result == E_POINTER);
    CHECK(recorder.Take() == "tw-firefox-proxy:1631");
}

TEST_CASE("a frame without a browser, or one that its browser has dropped, fails where it needs one") {
    const std::function<CKelComPtr<CTwBrowserFrameImpl>(Page&)> strays[] = {
        [](Page&) {
            const CKelComPtr<CTwBrowserFrameImpl> frame = CComObject<CTwBrowserFrameImpl>::Create();
            AssertRecorder recorder;
            frame->SetFrameInfo(Page::Callback<L'C'>(), nullptr, L"id");
            CHECK(recorder.Take() == "tw-firefox-proxy:1216!");
            return frame;
        },
        [](Page& page) {
            page.browser->RemoveFrame(L"child");
            return page.child;
        },
        [](Page& page) {
            page.browser->RemoveFrame(L"top");
            return page.top;
        },
        [](Page& page) {
            CKelComPtr<CTwBrowserFrameImpl> replacement;
            CHECK(page.browser->CreateFrame(L"child", false, replacement, nullptr));
            return page.child;
        },
        [](Page& page) {
            const CKelComPtr frame = page.child;
            page.Close();
            return frame;
        },
    };
    for (const auto& stray : strays) {
        CAPTURE(&stray - strays);
        Page page;
        const CKelComPtr<CTwBrowserFrameImpl> frame = stray(page);
        SHORT value;
        CComVariant show(true);
        for (const HRESULT result :
             {CallScript(frame, L"Fill"), frame->get_ShowToolbar(&value), frame->get_ToolbarState(&value),
              frame->get_PositionFlag(&value), frame->put_ToolbarShown(VARIANT_TRUE),
              frame->ShowBrowserBar(nullptr, &show, nullptr),
              frame->Navigate(nullptr, nullptr, nullptr, nullptr, nullptr),
              frame->Read(L"browser-content-rect", &show, nullptr),
              frame->Read(L"browser-selection-text", &show, nullptr)})
            CHECK(result == E_FAIL);
        CHECK(CallScript(frame, L"ResetInputElements") == S_OK);
        CHECK(Get(frame, &IWebBrowser2::get_HWND) == 0);
        CHECK_FALSE(Get(frame, &IHTMLWindow2::get_frames));
        CHECK(page.TakeCalls() == L"");
    }
}

TEST_CASE_FIXTURE(Page, "a script function gets the texts before the first null argument") {
    CComVariant a(L"a"), b(L"b"), number(1), nullText(static_cast<const wchar_t*>(nullptr)), result(L"old");
    CHECK(CallScript(child, L"Fill", &result, {&a, &b, &nullText, &b, &a}) == S_OK);
    CHECK(TextOf(result) == L"answer");
    CHECK(CallScript(top, L"Fill", nullptr, {&a, nullptr, &number}) == S_OK);
    CHECK(CallScript(child, L"Fill", nullptr, {&a, &number}) == E_INVALIDARG);
    CHECK(TakeCalls() == L"C(Fill,a,b,,b,a)B(Fill,a,-,-,-,-)");

    onCall = [](auto&) { return false; };
    CHECK(CallScript(child, L"Fill", &result) == S_OK);
    CHECK(TextOf(result) == L"");
    VARIANT broken = {};
    broken.vt = VT_ILLEGALMASKED;
    CHECK(CallScript(child, L"Fill", &broken) == DISP_E_BADVARTYPE);
}

TEST_CASE_FIXTURE(Page, "the document's elements last from one field list to the next") {
    const std::function<void()> endings[] = {
        [&] { CallScript(child, L"ResetInputElements"); },
        [&] { child->SetFrameInfo(nullptr, browser, L"child"); },
        [&] { child->Reset(); },
        [&] {
            answer = L"{fields: []}";
            CHECK(CallScript(child, L"GetInputElements") == S_OK);
        },
    };
    for (const auto& end : endings) {
        answer = L"{fields: [{sTagName: 'input'}]}";
        CComVariant result(L"old");
        CHECK(CallScript(child, L"GetInputElements", &result) == S_OK);
        CHECK(TextOf(result) == L"old");
        REQUIRE(Get(child, &IHTMLDocument2::get_all));
        end();
        CHECK_FALSE(Get(child, &IHTMLDocument2::get_all));
    }
}

TEST_CASE_FIXTURE(Page, "a frame that is dropped while its script lists the fields keeps none of them") {
    answer = L"{fields: [{sTagName: 'input'}]}";
    onCall = [&](auto&) {
        browser->RemoveFrame(L"child");
        return true;
    };
    CHECK(CallScript(child, L"GetInputElements") == S_OK);
    CHECK_FALSE(Get(child, &IHTMLDocument2::get_all));
}

TEST_CASE_FIXTURE(Page, "navigation goes to the browser's script, in a new window for _blank only") {
    CComVariant url(L"u"), blank(L"_blank"), capitals(L"_BLANK"), number(1);
    for (VARIANT* target : {&blank, &capitals, &number})
        CHECK(child->Navigate2(&url, nullptr, target, nullptr, nullptr) == S_OK);
    CHECK(child->Navigate2(&number, nullptr, nullptr, nullptr, nullptr) == E_INVALIDARG);
    CHECK(TakeCalls() == L"B(Navigate,u,new,,,)B(Navigate,u,,,,)B(Navigate,u,,,,)");
    onCall = [](auto&) { return false; };
    CHECK(child->Navigate(url.bstrVal, nullptr, nullptr, nullptr, nullptr) == E_FAIL);
}

TEST_CASE_FIXTURE(Page, "the toolbar's state follows the script's answers") {
    CHECK(Get(child, &ITarnwickJSHostFirefox::get_ToolbarState) == 0);
    onCall = [](auto& function) { return function == L"IsFullScreen"; };
    CComVariant show(true);
    CHECK(child->ShowBrowserBar(nullptr, &show, nullptr) == S_OK);
    CHECK(Get(child, &ITarnwickJSHostFirefox::get_ToolbarState) == 2);
    CHECK(child->put_ToolbarShown(1) == S_OK);
    CHECK(Get(child, &ITarnwickJSHostFirefox::get_ToolbarState) == -1);
    CHECK(TakeCalls() == L"B(ShowToolbar,true)B(IsToolbarShown)B(IsFullScreen)B(OnShowToolbar,true)");

    CHECK(Get(child, &ITarnwickJSHostFirefox::get_PositionFlag) == VARIANT_FALSE);
    browser->GetFlags().position = true;
    CHECK(Get(child, &ITarnwickJSHostFirefox::get_PositionFlag) == VARIANT_TRUE);
}

TEST_CASE("a frame that its script drops while it shows the toolbar leaves its browser's flags as they were") {
    const struct {
        const wchar_t* droppedIn;
        SHORT state;  // shown, or hidden by full screen
        const wchar_t* calls;
    } cases[] = {
        {L"ShowToolbar", -1, L"B(ShowToolbar,true)"},
        {L"IsToolbarShown", 2, L"B(ShowToolbar,true)B(IsToolbarShown)"},
    };
    for (const auto& c : cases) {
        CAPTURE(Printable(c.droppedIn));
        Page page;
        page.browser->GetFlags().fullScreen = true;
        page.onCall = [&](const std::wstring& function) {
            if (function == c.droppedIn)
                page.browser->RemoveFrame(L"child");
            return function != L"IsToolbarShown";
        };
        CComVariant show(true);
        CHECK(page.child->ShowBrowserBar(nullptr, &show, nullptr) == S_OK);
        CHECK(page.TakeCalls() == c.calls);
        CHECK(Get(page.top, &ITarnwickJSHostFirefox::get_ToolbarState) == c.state);
    }
}

TEST_CASE_FIXTURE(Page, "each property comes from its own source") {
    const struct {
        CTwBrowserFrameImpl* frame;
        const wchar_t* name;
        HRESULT result;
        const wchar_t* text;
        const wchar_t* calls;
    } cases[] = {
        {top, L"browser-type", S_OK, L"firefox", L""},
        {top, L"Browser-Type", E_NOTIMPL, L"old", L""},
        {top, L"browser-content-rect", S_OK, L"answer", L"B(GetContentRect)"},
        {child, L"browser-content-rect", S_OK, L"answer", L"C(GetContentRect)"},
        {top, L"browser-selection-text", E_FAIL, L"old", L""},
        {child, L"browser-selection-text", S_OK, L"answer", L"C(GetSelectionText)"},
        {top, L"toolbar-search-query", E_FAIL, L"old", L""},
        {child, L"toolbar-search-query", S_OK, L"answer", L"C(GetSearchQuery)"},
    };
    for (const auto& c : cases) {
        CAPTURE(c.name);
        CComVariant value(L"old");
        CHECK(c.frame->Read(c.name, &value, nullptr) == c.result);
        CHECK(TextOf(value) == c.text);
        CHECK(TakeCalls() == c.calls);
    }
    CComVariant version;
    CHECK(top->Read(L"version", &version, nullptr) == S_OK);
    CHECK(std::regex_match(Printable(TextOf(version)), std::regex(R"((\d+-){3}\d+ \w{3} [ \d]\d \d{4} [\d:]{8})")));
}

TEST_CASE_FIXTURE(Page, "the top frame alone lists the other frames, as they were") {
    CHECK_FALSE(Get(child, &IHTMLWindow2::get_frames));
    REQUIRE(browser->CreateFrame(L"top again", true, top, nullptr));
    const auto frames = Get(top, &IHTMLDocument2::get_frames);
    browser->RemoveFrame(L"child");
    CHECK(Get(Get(top, &IHTMLWindow2::get_frames), &IHTMLFramesCollection2::get_length) == 0);
    CHECK(Get(frames, &IHTMLFramesCollection2::get_length) == 1);

    CComVariant untyped, window;
    REQUIRE(frames->item(&untyped, &window) == S_OK);
    CHECK(window.vt == VT_DISPATCH);
    CHECK(window.pdispVal == Query<IHTMLWindow2>(child).Get());
    for (const int position : {-1, 1}) {
        CComVariant index(position);
        CHECK(frames->item(&index, &window) == E_INVALIDARG);
    }
    CHECK(frames->item(nullptr, &window) == E_POINTER);
    CHECK(frames->item(&untyped, nullptr) == E_POINTER);
}

TEST_CASE("a member survives a script that removes the browser, and one that throws fails") {
    CComVariant value(true);
    const std::function<HRESULT(CTwBrowserFrameImpl*)> members[] = {
        [&](auto* frame) { return CallScript(frame, L"GetInputElements"); },
        [&](auto* frame) { return frame->put_ToolbarShown(VARIANT_TRUE); },
        [&](auto* frame) { return frame->ShowBrowserBar(nullptr, &value, nullptr); },
        [&](auto* frame) { return frame->Navigate(CComBSTR(L"u"), nullptr, nullptr, nullptr, nullptr); },
        [&](auto* frame) { return frame->Read(L"browser-selection-text", &value, nullptr); },
    };
    for (const auto& member : members) {
        bool gone = false;
        Page page;
        WatchFrame(page.child, gone);
        page.onCall = [](auto&) -> bool { throw CKelAssertException::Instance(); };
        CHECK(member(page.child.Get()) == E_FAIL);

        page.answer = L"{fields: [{sTagName: 'input'}]}";
        page.onCall = [&](auto&) {
            page.Close();
            CHECK_FALSE(gone);
            return true;
        };
        CHECK(member(page.child.Get()) == S_OK);
        CHECK(gone);
    }
}
