// Times as seconds since 1970-01-01 UTC: conversions to and from FILETIME values, and their texts.
#pragma once

#include <cstdint>
#include <ctime>

#include "portable/text/kel-string.h"

// In both directions 0 stands for no time.
uint64_t KelSecondsToFileTime(int64_t seconds);
// A time out of range is a non-fatal assertion and gives 0 or 0xFFFFFFFF.
uint32_t KelFileTimeToSeconds(const uint64_t* fileTime);
// The same without the assertions, for dates that others have set.
uint32_t KelFileTimeToSecondsQuietly(uint64_t fileTime);

// Returns `destination`, or null when the time cannot be converted.
tm* KelTimeToLocalTm(int64_t seconds, tm* destination);
// These give 0 when the time cannot be converted.
int KelTimeGetLocalYear(int64_t seconds);
int KelTimeGetLocalMonth(int64_t seconds);  // 1 to 12

// `format` is wcsftime's. In place of a date they may give "(null-time)", "(bad-null-time)" or "(bad-time)".
CKelString KelFormatTime(const int64_t* seconds, const CKelString& format, bool local);
CKelString KelFormatLocalTime(int64_t seconds);  // "2011-03-27 14:05:09"

// "Sun, 06 Nov 1994 08:49:37 GMT"
[[nodiscard]] bool KelFormatHttpDate(uint32_t seconds, CKelStringA& date, CKelString& error);
