// The two exports that start and stop the add-on from outside.
#include "platform/seh-guard.h"
#include "standins/xpcom/xpcom.h"
#include "tests/support/open-tab.h"
#include "tests/support/temp-folder.h"

namespace {

struct Addon : TempFolder {
    const std::wstring manifest = Write(L"Firefox\\js.manifest", "");
    const std::wstring hook = Path(L"hook.dll");
};

}  // namespace

TEST_CASE("attach registers the manifest, starts the component and removes its factory") {
    const Addon addon;
    Browser browser;
    CHECK(browser.Attach(addon.hook) == S_OK);
    CHECK(browser.TakeSteps() == Lines{L"xpcom: NS_GetComponentRegistrar", L"xpcom: IsCIDRegistered",
                                       L"xpcom: NS_NewLocalFile " + addon.manifest, L"xpcom: NS_GetServiceManager",
                                       L"xpcom: InvalidateCachesOnRestart", L"xpcom: AutoRegister",
                                       L"xpcom: CreateInstance", L"xpcom: UnregisterFactory"});
    CHECK(StandinXpcomHoldings() == 0);
}

TEST_CASE("attach ends at the step that fails, with that step's result") {
    const struct {
        const wchar_t* failing;
        HRESULT result;
        const wchar_t* lastStep;
    } cases[] = {
        {L"xpcom: NS_GetComponentRegistrar", E_FAIL, L"xpcom: NS_GetComponentRegistrar"},
        {L"xpcom: IsCIDRegistered", S_OK, L"xpcom: IsCIDRegistered"},
        {L"xpcom: NS_NewLocalFile", E_ABORT, L"xpcom: NS_NewLocalFile"},
        {L"xpcom: NS_GetServiceManager", S_OK, L"xpcom: UnregisterFactory"},
        {L"xpcom: AutoRegister", E_ABORT, L"xpcom: AutoRegister"},
        {L"xpcom: CreateInstance", E_ABORT, L"xpcom: CreateInstance"},
        // The component has stayed registered since the row above.
        {L"nothing", S_OK, L"xpcom: IsCIDRegistered"},
    };
    const Addon addon;
    Browser browser;
    CHECK(browser.Attach(addon.Path(L"elsewhere\\hook.dll")) == E_ABORT);
    for (const auto& c : cases) {
        CAPTURE(Printable(c.failing));
        browser.failing = {c.failing};
        CHECK(browser.Attach(addon.hook) == c.result);
        CHECK(browser.TakeSteps().back().starts_with(c.lastStep));
        CHECK(StandinXpcomHoldings() == 0);
    }

    CHECK(browser.Detach() == S_OK);
    CHECK(browser.TakeSteps() == Lines{L"xpcom: NS_GetServiceManager", L"xpcom: NotifyObservers tarnwick-detach",
                                       L"xpcom: NS_GetComponentRegistrar", L"xpcom: UnregisterFactory"});
    browser.failing = {L"xpcom:"};
    CHECK(browser.Detach() == S_OK);
    CHECK(StandinXpcomHoldings() == 0);
}

TEST_CASE("neither export runs inside the other") {
    const Addon addon;
    Browser browser;
    int refusals = 0;
    browser.onStep = [&](const std::wstring& step, IUnknown*) {
        if (step == L"xpcom: CreateInstance" || step.starts_with(L"xpcom: NotifyObservers"))
            refusals += (browser.Attach(addon.hook) == E_FAIL) + (browser.Detach() == E_FAIL);
    };
    CHECK(browser.Attach(addon.hook) == S_OK);
    CHECK(browser.Detach() == S_OK);
    CHECK(refusals == 4);
}

TEST_CASE("both exports work again after an exception that the host has handled") {
    const Addon addon;
    Browser browser;
    browser.onStep = [](const std::wstring&, IUnknown*) { RaiseForeignCppException(); };
    CHECK_FALSE(RunGuarded(HandleEveryException, [&] { browser.Attach(addon.hook); }));
    CHECK_FALSE(RunGuarded(HandleEveryException, [&] { browser.Detach(); }));
    browser.onStep = nullptr;
    CHECK(browser.Attach(addon.hook) == S_OK);
    CHECK(browser.Detach() == S_OK);
}
