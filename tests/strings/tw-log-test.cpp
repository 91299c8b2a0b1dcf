// The product's debug log.
#include "strings/TwLog.h"

#include <regex>

#include "portable/base/kel-osver.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

// One case, for a process opens its log only once.
TEST_CASE("the log opens in the Low subfolder, and every report adds a group to it") {
    const TempFolder folder;
    SetEnvironmentVariableW(L"TMP", folder.Path().c_str());
    wchar_t found[MAX_PATH];
    REQUIRE(TwGetLogTempFolder(found, MAX_PATH));
    CHECK(found == folder.Path());
    REQUIRE(CreateDirectoryW(folder.Path(L"Low").c_str(), nullptr));

    TwLogWrite(L"dropped: the log is closed");
    TwOpenDebugLog(nullptr);
    TwLogWrite(L"100%s \u20AC|");
    TwLogLineA("\xC3\xA9", L"second", 255, true);
    TwLogLine(L"raw|", L"unused", 0, false);
    g_bWinStaVisible = false;
    TwSevereMessageBox(nullptr, L"text", L"caption", MB_OK);
    TwOpenDebugLog(L"-flag");

    const std::string stamp = R"(\d\d-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
    const std::string group =
        "\n\n\\*{3}\n" + stamp + "\\[0\\] TwSetup started from .+\\.exe\r\n" + stamp + "\\[0\\] TwSetup command line ";
    const std::string log = folder.Read(L"Low\\_tw.log");
    CAPTURE(log);
    CHECK(std::regex_match(
        log, std::regex("\n\n\\*{3} TRACER LOG FROM: .*\n=== DATE: .*\n\n" + group + "\r\n" + "100%s \xE2\x82\xAC\\|" +
                        stamp + "\\[FF\\] \xC3\xA9 second\r\nraw\\|" +
                        "!!! SEVERE MESSAGE BOX: title: caption message: text\n" + group + "-flag\r\n")));
}
