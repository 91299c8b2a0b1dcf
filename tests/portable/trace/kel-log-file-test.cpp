// The daily log.
#include "portable/trace/kel-log-file.h"

#include <regex>

#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

TEST_CASE("lines are appended with their prefix and with CR LF for every kind of line end") {
    const TempFolder folder;
    // The earlier content must still be there at the end, as the log appends.
    folder.Write(L"a.log", "old|");
    CKelLogFile log;
    log.Write("dropped: the log has no place yet", "");
    log.SetPlace(folder.Path().c_str(), L"a.log", false);
    // LF, CR LF and CR CR LF each become one CR LF. A prefix is followed by a space; the empty
    // prefix further down adds none.
    log.Write("a\nb\r\nc\r\r\n", "prefix");
    g_nKelLogLevel = kKelLogLevelOff;
    log.Write("dropped: the level", "");
    // The level is global, so it must be raised again for the last write and for the tests that
    // come later.
    g_nKelLogLevel = 2;
    log.Write("d", "");
    CHECK(folder.Read(L"a.log") == "old|prefix a\r\nb\r\nc\r\nd");
}

TEST_CASE("a dated log is named after the day, and holds timed UTF-8 lines") {
    const TempFolder folder;
    CKelLogFile log;
    // With true, the name is only the stem: the day and the extension are added to it.
    log.SetPlace(folder.Path().c_str(), L"day", true);
    log.Printf(L"%s %d\n", L"\u00E9", 5);
    const CKelString name = KelPathGetFileName(log.GetPath());
    CHECK(std::regex_match(CKelStringA(name).GetString(), std::regex(R"(day-20\d\d-\d\d-\d\d\.log)")));
    CHECK(std::regex_match(folder.Read(name.GetView()), std::regex("20[-0-9]{8} [:0-9]{8} \xC3\xA9 5\r\n")));
}

TEST_CASE("a file that cannot be opened disables the log until it is enabled again") {
    const TempFolder folder;
    CKelLogFile log;
    // The folder does not exist yet, so the first write cannot open the file and switches the log
    // off.
    log.SetPlace(folder.Path(L"later").c_str(), L"a.log", false);
    log.Write("1", "");
    REQUIRE(CreateDirectoryW(log.GetFolder(), nullptr));
    // The folder is there by now, but the log does not try again by itself, and this line is lost.
    log.Write("2", "");
    // Closing with true enables the log again, so the next write opens the file.
    log.Close(true);
    log.Write("3", "");
    CHECK(folder.Read(L"later\\a.log") == "3");
}
