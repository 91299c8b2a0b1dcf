// Time conversions and texts.
#include "portable/base/kel-time.h"

#include "tests/support/assert-recorder.h"
#include "tests/support/test.h"

TEST_CASE("FILETIME values convert within 32-bit seconds, and are reported outside") {
    constexpr uint64_t k1970 = 116444736000000000;
    CHECK(KelSecondsToFileTime(0) == 0);
    CHECK(KelSecondsToFileTime(1) == 116444736010000000);
    CHECK(KelSecondsToFileTime(-11644473599) == 10000000);
    const struct {
        uint64_t fileTime;
        uint32_t seconds;
        const char* report;
    } cases[] = {
        {0, 0, ""},
        {k1970, 0, ""},
        {k1970 - 1, 0, "kel-time:291"},
        {KelSecondsToFileTime(UINT32_MAX) - 1, UINT32_MAX - 1, ""},
        {KelSecondsToFileTime(UINT32_MAX), UINT32_MAX, "kel-time:299"},
    };
    AssertRecorder recorder;
    for (const auto& c : cases) {
        CHECK(KelFileTimeToSeconds(&c.fileTime) == c.seconds);
        CHECK(recorder.Take() == c.report);
    }
}

TEST_CASE("a time is formatted, or marked when it cannot be") {
    const struct {
        int64_t seconds;
        CKelString format;
        const wchar_t* text;
    } cases[] = {
        {784111777, L"%Y-%m-%d %H:%M:%S", L"1994-11-06 08:49:37"},
        {0, L"%Y", L"(null-time)"},
        {INT64_MAX, L"%Y", L"(bad-null-time)"},
        {1, L"", L"(bad-time)"},
        {1, CKelString(L'x', 128), L"(bad-time)"},
    };
    for (const auto& c : cases)
        CHECK(KelFormatTime(&c.seconds, c.format, false) == c.text);
}

TEST_CASE("the local calendar gives the year and the month") {
    constexpr int64_t kMidDecember1999 = 945259200;
    CHECK(KelTimeGetLocalYear(kMidDecember1999) == 1999);
    CHECK(KelTimeGetLocalMonth(kMidDecember1999) == 12);
    CHECK(KelFormatLocalTime(kMidDecember1999).Left(9) == L"1999-12-1");
    CHECK(KelTimeGetLocalYear(INT64_MIN) == 0);
    AssertRecorder recorder;
    CHECK(!KelTimeToLocalTm(1, nullptr));
    CHECK(recorder.Take() == "kel-time.h:473");
}

TEST_CASE("an HTTP date has the fixed layout over the whole range") {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
        {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
        {UINT32_MAX, "Sun, 07 Feb 2106 06:28:15 GMT"},
    };
    for (const auto& [seconds, expected] : cases) {
        CKelStringA date;
        CKelString error;
        CHECK(KelFormatHttpDate(seconds, date, error));
        CHECK(date == expected);
    }
}
