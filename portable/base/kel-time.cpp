// Conversions between seconds since 1970 and FILETIME values, and the texts of times.
#include "portable/base/kel-time.h"

#include <algorithm>
#include <iterator>

#include "portable/base/kel-result.h"
#include "portable/trace/kel-assert.h"
#include "portable/trace/kel-trace.h"

namespace {

constexpr char kStem[] = "kel-time";
constexpr char kHeaderStem[] = "kel-time.h";
enum Site { kBefore1970 = 291, kAfter2106 = 299, kNullDestination = 473 };

constexpr uint64_t kSecondsFrom1601To1970 = 11'644'473'600;
constexpr uint64_t kIntervalsPerSecond = 10'000'000;
constexpr uint64_t kFileTimeOf1970 = kSecondsFrom1601To1970 * kIntervalsPerSecond;
constexpr int kFirstYearOfTm = 1900;
constexpr int kTimeTextRoom = 128;
// 3001-01-01. Beyond it some runtime libraries call their invalid-parameter hook.
constexpr int64_t kFirstUnconvertibleTime = 32'535'216'000;

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool BreakDown(__time64_t seconds, bool local, tm& time) {
    if (seconds < 0 || seconds >= kFirstUnconvertibleTime)
        return false;
    return (local ? _localtime64_s(&time, &seconds) : _gmtime64_s(&time, &seconds)) == 0;
}

}  // namespace

uint64_t KelSecondsToFileTime(int64_t seconds) {
    return seconds == 0 ? 0 : (static_cast<uint64_t>(seconds) + kSecondsFrom1601To1970) * kIntervalsPerSecond;
}

uint32_t KelFileTimeToSeconds(const uint64_t* fileTime) {
    const uint32_t seconds = KelFileTimeToSecondsQuietly(*fileTime);
    KelExpect(*fileTime == 0 || *fileTime >= kFileTimeOf1970, kStem, kBefore1970);
    KelExpect(seconds < UINT32_MAX, kStem, kAfter2106);
    return seconds;
}

uint32_t KelFileTimeToSecondsQuietly(uint64_t fileTime) {
    const uint64_t intervals = std::max(fileTime, kFileTimeOf1970) - kFileTimeOf1970;
    return static_cast<uint32_t>(std::min<uint64_t>(intervals / kIntervalsPerSecond, UINT32_MAX));
}

tm* KelTimeToLocalTm(int64_t seconds, tm* destination) {
    if (!destination) {
        KelReportAtlThrow(E_FAIL, kHeaderStem, kNullDestination);
        return nullptr;
    }
    return BreakDown(seconds, true, *destination) ? destination : nullptr;
}

int KelTimeGetLocalYear(int64_t seconds) {
    tm time;
    return KelTimeToLocalTm(seconds, &time) ? time.tm_year + kFirstYearOfTm : 0;
}

int KelTimeGetLocalMonth(int64_t seconds) {
    tm time;
    return KelTimeToLocalTm(seconds, &time) ? time.tm_mon + 1 : 0;
}

CKelString KelFormatTime(const int64_t* seconds, const CKelString& format, bool local) {
    if (*seconds == 0)
        return L"(null-time)";
    tm time;
    if (!BreakDown(*seconds, local, time))
        return L"(bad-null-time)";
    wchar_t text[kTimeTextRoom];
    return KelWcsFTime(text, kTimeTextRoom, format, &time) > 0 ? text : L"(bad-time)";
}

CKelString KelFormatLocalTime(int64_t seconds) {
    return KelFormatTime(&seconds, L"%Y-%m-%d %H:%M:%S", true);
}

bool KelFormatHttpDate(uint32_t seconds, CKelStringA& date, CKelString& error) {
    tm time;
    if (!BreakDown(seconds, false, time))
        return KelFail(error, L"bad null time");
    if (static_cast<size_t>(time.tm_wday) >= std::size(kDays))
        return KelFail(error, L"DOW out of range");
    if (static_cast<size_t>(time.tm_mon) >= std::size(kMonths))
        return KelFail(error, L"month out of range");
    date.Format("%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[time.tm_wday], time.tm_mday, kMonths[time.tm_mon],
                time.tm_year + kFirstYearOfTm, time.tm_hour, time.tm_min, time.tm_sec);
    return true;
}
