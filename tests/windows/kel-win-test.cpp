// Finding windows by their class.
#include "windows/KelWin.h"

#include "tests/support/test-window.h"
#include "tests/support/test.h"

TEST_CASE("the plain search passes over hidden windows, and the prefix search does not") {
    const TestWindow parent(WS_POPUP | WS_VISIBLE);
    const TestWindow button(WS_CHILD | WS_VISIBLE, parent, L"Button");
    const TestWindow hidden(WS_CHILD, parent, L"Edit");
    const TestWindow first(WS_CHILD | WS_VISIBLE, parent, L"Edit");
    const TestWindow second(WS_CHILD | WS_VISIBLE, parent, L"Edit");
    const struct {
        KelWindowSearch search;
        HWND found;
    } cases[] = {
        {{L"Edit", false, parent, nullptr}, first},  {{L"Edit", false, parent, first}, second},
        {{L"Edit", false, parent, second}, nullptr}, {{L"Ed", true, parent, nullptr}, hidden},
        {{L"Ed", true, parent, first}, first},       {{L"ed", true, parent, nullptr}, nullptr},
    };
    for (const auto& c : cases)
        CHECK(KelFindWindow(c.search) == c.found);

    CHECK(KelIsWindowClass(button, L"Button"));
    CHECK_FALSE(KelIsWindowClass(button, L"button"));
    CHECK_FALSE(KelIsWindowClass(nullptr, L""));
}
