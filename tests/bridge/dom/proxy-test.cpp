// What the proxy's commands leave behind when another command arrives in their middle.
#include "tests/bridge/dom/page.h"

namespace {

// A proxy with one browser, whose script is B.
struct Tab : Scripts, Engine {
    Tab() {
        REQUIRE(proxy->AddBrowser(L"tab", Callback<L'B'>()));
        REQUIRE(proxy->FindBrowser(L"tab", browser));
    }
    ~Tab() { proxy->Uninitialize(); }

    const CKelComPtr<CTarnwickProxy> proxy = new CTarnwickProxy;
    CKelComPtr<CTwBrowserImpl> browser;
};

}  // namespace

TEST_CASE_FIXTURE(Tab, "a frame that takes over an id during the old one's unloading stays") {
    CKelComPtr<CTwBrowserFrameImpl> frame;
    REQUIRE(proxy->AddFrame(L"tab", L"child", false, L"old:", L"loading", nullptr));
    REQUIRE(browser->FindFrame(L"child", frame));
    bool replaced = false;
    const auto sink = Sink::Make(__uuidof(HTMLWindowEvents), [&](DISPID, const DISPPARAMS&) {
        if (!std::exchange(replaced, true)) {
            proxy->RemoveFrame(L"tab", L"child", true);
            proxy->AddFrame(L"tab", L"child", false, L"new:", L"loading", nullptr);
        }
        return S_OK;
    });
    Connect(frame, __uuidof(HTMLWindowEvents), sink.Get());

    proxy->RemoveFrame(L"tab", L"child", true);
    REQUIRE(browser->FindFrame(L"child", frame));
    CHECK(frame->GetUrl() == L"new:");
}

TEST_CASE_FIXTURE(Tab, "no script is called once an Uninitialize has returned, even one from inside another") {
    const CKelComPtr script(browser->GetCallback());
    onSetSite = [&](IUnknown*) {
        CHECK(script->CallString(L"Before"));
        CHECK(proxy->Uninitialize());
        CHECK_FALSE(script->CallString(L"After"));
        return S_OK;
    };
    proxy->Uninitialize();
    CHECK(TakeCalls() == L"B(Before)");
}
