// Where the engine is found, and what becomes of its loads when it fails.
#include <objbase.h>

#include <filesystem>

#include "tests/support/built-file.h"
#include "tests/support/open-tab.h"
#include "tests/support/scratch-registry.h"
#include "tests/support/temp-folder.h"
#include "tw-settings.h"

namespace {

// A copy of the bridge, deep enough in a folder of its own that it finds no engine above it.
struct Installation : TempFolder {
    std::wstring Copy(const wchar_t* built, const std::wstring& place) const {
        const std::filesystem::path copy = Path(place);
        std::filesystem::create_directories(copy.parent_path());
        std::filesystem::copy_file(BuiltFile(built), copy);
        return copy.wstring();
    }

    const std::wstring bridge = Copy(L"tw-firefox.dll", L"a\\b\\c\\tw-firefox.dll");
    const ScratchRegistry user{HKEY_CURRENT_USER};
};

bool IsEngineLoaded() {
    return GetModuleHandleW(L"Tarnwick.dll") != nullptr;
}

}  // namespace

TEST_CASE("the engine is taken from the first place that has it") {
    const Installation folder;
    const ScratchRegistry classes(HKEY_CLASSES_ROOT);
    folder.user.SetString(L"Software\\Kelto Systems\\Tarnwick", L"HDDProgFilesPath", folder.Path(L"programs"));
    folder.user.SetString(L"Software\\Kelto Systems", L"TarnwickFolder", folder.Path(L"product"));
    wchar_t library[40];
    StringFromGUID2(LIBID_TarnwickEngine, library, std::size(library));
    classes.SetString((L"TypeLib\\" + std::wstring(library) + L"\\1.0\\0\\win32").c_str(), L"",
                      folder.Path(L"typelib\\Tarnwick.dll"));
    // From the last place to the first, so that each new copy must win over all before it.
    for (const std::wstring place : {L"programs", L"product", L"typelib", L"a", L"a\\b\\c", L"a\\b"}) {
        const std::wstring engine = folder.Copy(L"Tarnwick.dll", place + L"\\Tarnwick.dll");
        Browser browser(folder.bridge);
        CAPTURE(Printable(place));
        CHECK(browser.Send({L"Initialize", false}));
        CHECK(GetModuleHandleW(engine.c_str()));
    }
}

TEST_CASE("a missing or broken engine fails, and a later try succeeds") {
    const Installation folder;
    Browser browser(folder.bridge);
    CHECK_FALSE(browser.Send({L"Initialize", false}));
    CHECK_FALSE(browser.Send({L"AddBrowser", L"tab", browser.Script(L"tab")}));
    CHECK(browser.Send({L"GetProp", 0, L"version"}).result == L"\"\"");

    folder.Write(L"a\\Tarnwick.dll", "not a program");
    CHECK_FALSE(browser.Send({L"Initialize", false}));
    folder.Copy(L"stage.dll", L"a\\b\\c\\Tarnwick.dll");
    CHECK_FALSE(browser.Send({L"Initialize", false}));
    CHECK_FALSE(IsEngineLoaded());

    folder.Copy(L"Tarnwick.dll", L"a\\b\\Tarnwick.dll");
    for (const wchar_t* step : {L"engine: create anchor", L"engine: create engine"}) {
        browser.failing = {step};
        CHECK_FALSE(browser.Send({L"Initialize", false}));
        CHECK(browser.TakeSteps().back() == L"engine: unloaded with 0 objects");
    }
    browser.failing = {};
    CHECK(browser.Send({L"Initialize", true}));
    CHECK(browser.TakeSteps() ==
          Lines{L"engine: create anchor", L"engine: create engine", L"engine: SetProp external-attach=true"});
}

TEST_CASE("a failed creation frees no load that is in use") {
    OpenTab tab;
    for (const wchar_t* step : {L"engine: create anchor", L"engine: create helper", L"engine: helper is sited"}) {
        tab.failing = {step};
        CHECK_FALSE(tab.Send({L"AddBrowser", L"second", tab.Script(L"second")}));
        CHECK_FALSE(tab.Send({L"OnUIEvent", L"second", L"click"}));
    }
    tab.failing = {L"engine: create commands"};
    for (int round = 0; round < 3; ++round) {
        CHECK_FALSE(tab.Send({L"ShowOptions"}));
        CHECK_FALSE(tab.Send({L"OnMessage", L"tab", L"", L"command", L"Logoff", L""}));
    }
    REQUIRE(IsEngineLoaded());
    tab.failing = {};
    CHECK(tab.Send({L"ShowOptions"}));
    CHECK(tab.StepsOf({L"Uninitialize"}) == Lines{L"engine: helper leaves its site", L"engine: release anchor",
                                                  L"engine: release anchor", L"engine: unloaded with 0 objects"});
}
