// The built DLL, initialised, with one tab whose top frame is loading.
#pragma once

#include "standins/browser/browser.h"
#include "tests/support/test.h"

template <>
struct doctest::StringMaker<Lines> {
    static String convert(const Lines& lines) {
        std::string text;
        for (const std::wstring& line : lines)
            text += "\n    " + Printable(line);
        return (text + "\n").c_str();
    }
};

// As code from Microsoft's compiler throws. It is unwound like a fault, and gives no crash report.
inline void RaiseForeignCppException() {
    RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

struct OpenTab : Browser {
    OpenTab() {
        REQUIRE(Send({L"Initialize", false}));
        Open();
        TakeSteps();
    }

    void Open() {
        REQUIRE(Send({L"AddBrowser", L"tab", Script(L"tab")}));
        REQUIRE(Send({L"AddFrame", L"tab", L"top", true, L"http://top/", L"loading", Script(L"top")}));
    }

    // Sends a command that must succeed, and returns the steps that it caused.
    Lines StepsOf(std::vector<Argument> command) {
        TakeSteps();
        CHECK(Send(std::move(command)));
        return TakeSteps();
    }
};
