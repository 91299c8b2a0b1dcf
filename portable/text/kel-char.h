// Character classes, case mapping, comparison, search and integer parsing over UTF-16, independent of any locale.
#pragma once

#include <cstdint>

bool KelIsSpace(wchar_t unit);
bool KelIsAlpha(wchar_t unit);
bool KelIsDigit(wchar_t unit);  // far more than '0' to '9'
bool KelIsAlnum(wchar_t unit);
wchar_t KelCharLower(wchar_t unit);
wchar_t KelCharUpper(wchar_t unit);

// For a text that may be null, which the formatter would print as "(null)".
constexpr const wchar_t* KelOrEmpty(const wchar_t* text) {
    return text ? text : L"";
}

// The difference of the first differing units, or 0.
int KelStrCmp(const wchar_t* a, const wchar_t* b);
int KelStrNCmp(const wchar_t* a, const wchar_t* b, int count);
int KelStrICmp(const wchar_t* a, const wchar_t* b);

// These return null when there is no hit. Only KelStrChr can find the terminator.
const wchar_t* KelStrChr(const wchar_t* text, wchar_t unit);
const wchar_t* KelStrRChr(const wchar_t* text, wchar_t unit);
const wchar_t* KelStrPBrk(const wchar_t* text, const wchar_t* set);
const wchar_t* KelStrStr(const wchar_t* text, const wchar_t* pattern);

// Copies through the terminator, but at most `count` units: a text that long is left unterminated.
void KelStrCopyN(wchar_t* destination, const wchar_t* source, int count);
void KelFillUnits(wchar_t* destination, wchar_t unit, int count);

// These copy `count` characters (negative: those before the terminator), at most `room`, add no terminator and return
// the number copied.
int KelWidenAscii(const char* source, int count, wchar_t* destination, int room);
int KelNarrowLowBytes(const wchar_t* source, int count, char* destination, int room);

// As strtol: a value out of range gives the limit and sets errno to ERANGE, a bad base gives 0 and EINVAL.
// `end` may be null; it receives `text` when there is no digit.
int32_t KelStrToIntRange(const wchar_t* text, const wchar_t** end, int base, int32_t minimum, int32_t maximum);
int64_t KelStrToInt64Range(const wchar_t* text, const wchar_t** end, int base, int64_t minimum, int64_t maximum);
int32_t KelStrToL(const wchar_t* text, const wchar_t** end, int base);
int64_t KelStrToI64(const wchar_t* text, const wchar_t** end, int base);

// The value of an ASCII digit or letter (10 to 35), else kKelNoDigit, which is below no base.
constexpr int kKelNoDigit = 36;
constexpr int KelDigitValue(wchar_t unit) {
    if (unit >= L'0' && unit <= L'9')
        return unit - L'0';
    const int lower = unit | 0x20;
    return lower >= L'a' && lower <= L'z' ? lower - L'a' + 10 : kKelNoDigit;
}
