// The tracer's prefix and log file, and the way of an assertion report.
#include "portable/trace/kel-trace.h"

#include <algorithm>

#include "portable/text/kel-string.h"
#include "portable/trace/kel-assert.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

TEST_CASE("a report goes on to the tracer unless the hook has dealt with it") {
    // A hook that returns a value other than 0 has dealt with the report. The case without a hook
    // comes last, so none stays installed for later tests.
    const struct {
        KelAssertHook hook;
        bool traced;
    } cases[] = {
        {[](const char*, int32_t, int32_t, const wchar_t*, bool) { return 1; }, false},
        {[](const char*, int32_t, int32_t, const wchar_t*, bool) { return 0; }, true},
        {nullptr, true},
    };
    for (const auto& c : cases) {
        KelSetAssertHook(c.hook);
        // Without a line end, this leaves the flag for the line start false. It turns true only if
        // the report reaches the tracer and ends its own line.
        KelTrace(L"an open line");
        KelAssertReport(nullptr, 1, 0, nullptr, true);
        CHECK(g_bTraceAtLineStart == c.traced);
    }
}

TEST_CASE("a cut or badly formatted line counts as ended") {
    // The first format gives more than the tracer takes in one line, the second is not valid.
    // Neither contains a line end.
    for (const wchar_t* format : {L"%40000c", L"%q"}) {
        // Clears the flag first, so that a true value afterwards can only come from the next call.
        KelTrace(L"an open line");
        KelTrace(format, L'x');
        CHECK(g_bTraceAtLineStart);
    }
}

TEST_CASE("the prefix has the time and the thread, cut to any room") {
    // The two stamps, with every digit written as 0: a short one with milliseconds and a long one
    // with the date.
    const std::pair<uint32_t, std::wstring> forms[] = {{kKelTraceShortStamp, L"000000.000 "},
                                                       {0, L"00000000-000000: "}};
    for (const auto& [options, stamp] : forms) {
        g_nTraceOptions = options;
        // The thread's number is known, so it is compared exactly; only the digits of the stamp
        // change from run to run.
        const std::wstring whole = stamp + KelFormat(L"t=%x: ", GetCurrentThreadId()).GetString();
        // Goes from no room at all to more than the longest prefix needs: 17 units of stamp and at
        // most 12 for the thread.
        for (int room = 0; room < 32; ++room) {
            std::wstring buffer(40, L'#');
            const int length = KelTraceLinePrefix(buffer.data(), room);
            CHECK(buffer[room] == L'#');
            // Only the stamp is levelled, even where the prefix was cut within it.
            std::replace_if(buffer.begin(), buffer.begin() + stamp.size(), iswdigit, L'0');
            // The room includes the terminator, so a room of 12 gives 11 units. The maximum keeps
            // a room of 0 from becoming -1, which substr would take as the whole text.
            CHECK(buffer.substr(0, length) == whole.substr(0, std::max(room - 1, 0)));
        }
    }
}

TEST_CASE("the first log file that opens gets a header and all later texts, as UTF-8") {
    const TempFolder folder;
    // Before a file is open, a text is refused, which the caller learns from the result.
    CHECK(!KelTraceWriteFile(L"lost"));
    // A failed attempt does not settle the choice: the next file can still become the log.
    CHECK(!KelTraceOpenFile(folder.Path(L"missing\\a.log").c_str()));
    CHECK(KelTraceOpenFile(folder.Write(L"a.log", "earlier").c_str()));
    // Reports success although a log is already open. The text written next still goes to a.log.
    CHECK(KelTraceOpenFile(folder.Path(L"b.log").c_str()));
    CHECK(KelTraceWriteFile(L"\u00E9\U0001F600"));

    const std::string log = folder.Read(L"a.log");
    INFO(log);
    // The earlier content is kept, and the header is set off from it by an empty line.
    CHECK(log.starts_with("earlier\n\n*** TRACER LOG FROM: "));
    CHECK(log.find(".exe ***\n=== DATE: 2") != std::string::npos);
    CHECK(log.ends_with(" ===\n\n\xC3\xA9\xF0\x9F\x98\x80"));
}
