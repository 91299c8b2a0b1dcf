// Character classes, case mapping, comparison, search and integer parsing over UTF-16.
#include "portable/text/kel-char.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace {

struct Range {
    uint16_t first;
    uint16_t last;
};

struct CaseRange {
    int16_t delta;
    uint16_t first;
    uint16_t last;
};

constexpr Range kSpaces[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x2000, 0x200B}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF},
};

// Some rows are no digits to Unicode. They stay, because they decide how stored JSON texts are read.
constexpr Range kDigits[] = {
    {0x0030, 0x0039}, {0x00B0, 0x00B0}, {0x00B2, 0x00B3}, {0x00B9, 0x00BA}, {0x0660, 0x0669}, {0x06F0, 0x06F9},
    {0x0966, 0x096F}, {0x09E6, 0x09F1}, {0x0A66, 0x0A6F}, {0x0AE6, 0x0AEF}, {0x0B66, 0x0B6F}, {0x0BE7, 0x0BF2},
    {0x0C66, 0x0C6F}, {0x0CE6, 0x0CEF}, {0x0D66, 0x0D6F}, {0x0E01, 0x0E4E}, {0x0E50, 0x0E59}, {0x0ED0, 0x0ED9},
    {0x0F20, 0x0F33}, {0x2070, 0x2070}, {0x2074, 0x2079}, {0x2080, 0x2089}, {0x249C, 0x24E9}, {0x2564, 0x2564},
    {0x3012, 0x3012}, {0xFE6B, 0xFE6B}, {0xFE80, 0xFEFC}, {0xFF10, 0xFF19},
};

#include "portable/text/kel-char-tables.inc"

constexpr wchar_t kFirstNonAscii = 0x80;
constexpr int kAsciiCaseDistance = L'a' - L'A';
constexpr int kMaxBase = 36;

template <class Row, size_t kRows>
const Row* FindRow(const Row (&table)[kRows], wchar_t unit) {
    const Row* row = std::partition_point(table, table + kRows, [unit](const Row& r) { return r.last < unit; });
    return row != table + kRows && row->first <= unit ? row : nullptr;
}

template <size_t kRows>
wchar_t MapCase(const CaseRange (&table)[kRows], wchar_t unit) {
    const CaseRange* row = FindRow(table, unit);
    return row ? static_cast<wchar_t>(unit + row->delta) : unit;
}

bool IsAsciiUpper(wchar_t unit) {
    return unit >= L'A' && unit <= L'Z';
}

bool IsAsciiLower(wchar_t unit) {
    return unit >= L'a' && unit <= L'z';
}

template <class From, class To>
int CopyLowBytes(const From* source, int count, To* destination, int room) {
    int copied = 0;
    for (; copied < room && (count < 0 ? source[copied] != 0 : copied < count); ++copied)
        destination[copied] = static_cast<To>(static_cast<uint8_t>(source[copied]));
    return copied;
}

// Steps over a "0x" where the base allows one, and returns the base of the digits.
int ReadBasePrefix(const wchar_t*& next, int base) {
    if ((base == 0 || base == 16) && next[0] == L'0' && (next[1] == L'x' || next[1] == L'X')) {
        next += 2;
        return 16;
    }
    if (base == 0)
        return *next == L'0' ? 8 : 10;
    return base;
}

// Negative numbers grow downwards, so that the minimum itself can be reached.
template <class Int>
Int ReadDigits(const wchar_t*& next, int base, bool negative, Int limit) {
    Int value = 0;
    bool outOfRange = false;
    for (int digit; (digit = KelDigitValue(*next)) < base; ++next) {
        outOfRange = outOfRange || __builtin_mul_overflow(value, base, &value) ||
                     __builtin_add_overflow(value, negative ? -digit : digit, &value) ||
                     (negative ? value < limit : value > limit);
    }
    if (outOfRange)
        errno = ERANGE;
    return outOfRange ? limit : value;
}

template <class Int>
Int ParseInteger(const wchar_t* text, const wchar_t** end, int base, Int minimum, Int maximum) {
    if (base < 0 || base == 1 || base > kMaxBase) {
        errno = EINVAL;
        return 0;
    }
    const wchar_t* next = text;
    while (KelIsSpace(*next))
        ++next;
    const bool negative = *next == L'-';
    if (negative || *next == L'+')
        ++next;
    base = ReadBasePrefix(next, base);

    const wchar_t* digits = next;
    const Int value = ReadDigits(next, base, negative, negative ? minimum : maximum);
    if (end)
        *end = next == digits ? text : next;
    return value;
}

}  // namespace

bool KelIsSpace(wchar_t unit) {
    if (unit < kFirstNonAscii)
        return unit == L' ' || (unit >= L'\t' && unit <= L'\r');
    return FindRow(kSpaces, unit);
}

bool KelIsAlpha(wchar_t unit) {
    if (unit < kFirstNonAscii)
        return IsAsciiLower(unit) || IsAsciiUpper(unit);
    return FindRow(kAlphabetic, unit);
}

bool KelIsDigit(wchar_t unit) {
    if (unit < kFirstNonAscii)
        return unit >= L'0' && unit <= L'9';
    return FindRow(kDigits, unit);
}

bool KelIsAlnum(wchar_t unit) {
    return KelIsAlpha(unit) || KelIsDigit(unit);
}

wchar_t KelCharLower(wchar_t unit) {
    if (unit < kFirstNonAscii)
        return IsAsciiUpper(unit) ? static_cast<wchar_t>(unit + kAsciiCaseDistance) : unit;
    return MapCase(kToLower, unit);
}

wchar_t KelCharUpper(wchar_t unit) {
    if (unit < kFirstNonAscii)
        return IsAsciiLower(unit) ? static_cast<wchar_t>(unit - kAsciiCaseDistance) : unit;
    return MapCase(kToUpper, unit);
}

int KelStrCmp(const wchar_t* a, const wchar_t* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a - *b;
}

int KelStrNCmp(const wchar_t* a, const wchar_t* b, int count) {
    for (int i = 0; i < count; ++i) {
        if (a[i] != b[i] || !a[i])
            return a[i] - b[i];
    }
    return 0;
}

int KelStrICmp(const wchar_t* a, const wchar_t* b) {
    for (; *a && (*a == *b || KelCharLower(*a) == KelCharLower(*b)); ++a, ++b) {
    }
    return KelCharLower(*a) - KelCharLower(*b);
}

const wchar_t* KelStrChr(const wchar_t* text, wchar_t unit) {
    while (*text && *text != unit)
        ++text;
    return *text == unit ? text : nullptr;
}

const wchar_t* KelStrRChr(const wchar_t* text, wchar_t unit) {
    const wchar_t* last = nullptr;
    for (; *text; ++text) {
        if (*text == unit)
            last = text;
    }
    return last;
}

const wchar_t* KelStrPBrk(const wchar_t* text, const wchar_t* set) {
    for (; *text; ++text) {
        if (KelStrChr(set, *text))
            return text;
    }
    return nullptr;
}

const wchar_t* KelStrStr(const wchar_t* text, const wchar_t* pattern) {
    for (;; ++text) {
        int matched = 0;
        while (pattern[matched] && text[matched] == pattern[matched])
            ++matched;
        if (!pattern[matched])
            return text;
        if (!text[matched])
            return nullptr;
    }
}

void KelStrCopyN(wchar_t* destination, const wchar_t* source, int count) {
    for (int i = 0; i < count; ++i) {
        destination[i] = source[i];
        if (!source[i])
            return;
    }
}

void KelFillUnits(wchar_t* destination, wchar_t unit, int count) {
    std::fill_n(destination, count, unit);
}

int KelWidenAscii(const char* source, int count, wchar_t* destination, int room) {
    return CopyLowBytes(source, count, destination, room);
}

int KelNarrowLowBytes(const wchar_t* source, int count, char* destination, int room) {
    return CopyLowBytes(source, count, destination, room);
}

int32_t KelStrToIntRange(const wchar_t* text, const wchar_t** end, int base, int32_t minimum, int32_t maximum) {
    return ParseInteger(text, end, base, minimum, maximum);
}

int64_t KelStrToInt64Range(const wchar_t* text, const wchar_t** end, int base, int64_t minimum, int64_t maximum) {
    return ParseInteger(text, end, base, minimum, maximum);
}

int32_t KelStrToL(const wchar_t* text, const wchar_t** end, int base) {
    return KelStrToIntRange(text, end, base, INT32_MIN, INT32_MAX);
}

int64_t KelStrToI64(const wchar_t* text, const wchar_t** end, int base) {
    return KelStrToInt64Range(text, end, base, INT64_MIN, INT64_MAX);
}
