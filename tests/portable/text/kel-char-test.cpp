// Character classes, case mapping, searches and integer parsing.
#include "portable/text/kel-char.h"

#include <windows.h>

#include <cerrno>

#include "tests/support/test.h"

// Checks the library's own character and string functions against fixed tables and, for case
// mapping, against Windows. The tests pin down exact return values, where a parse or search stops
// and which elements of a buffer are left untouched. They share no state except errno, which the
// parsing test clears before each call.
TEST_CASE("the classes cover other scripts and keep their oddities") {
    const struct {
        bool (*isMember)(wchar_t);
        // Membership is expected only for the units in the first string; those in the second often
        // sit next to them, such as U+00B1 after U+00B0 for digits.
        std::wstring members, others;
    } cases[] = {
        {KelIsSpace, L"\t\r \u00A0\u200B\u3000\uFEFF", L"\b\x0E\x85\u200C"},
        {KelIsAlpha, L"Az\u00C0\u01F5\u03CE\u0416\u05D0\u3042\u4E00\uAC00\uFFFD",
         L"@[_1\u00AA\u00D7\u01F6\u2603\xD800\xFFFF"},
        {KelIsDigit, L"09\u00B0\u0660\u0E01\u2564\uFF19", L"/:a\u00B1"},
        {KelIsAlnum, L"a0\u00B2\u0416", L"_ "},
    };
    for (const auto& c : cases) {
        for (const wchar_t unit : c.members + c.others) {
            INFO(Printable({&unit, 1}));
            CHECK(c.isMember(unit) == (c.members.find(unit) != std::wstring::npos));
        }
    }
}

TEST_CASE("every case pair maps both ways and is one that Windows knows") {
    int pairs = 0;
    std::wstring wrong;
    // wchar_t has 16 bits on Windows, so the step after 0xFFFF wraps to 0 and ends the loop.
    for (wchar_t unit = 1; unit != 0; ++unit) {
        const wchar_t lower = KelCharLower(unit);
        if (lower == unit)
            continue;
        ++pairs;
        wchar_t expected = unit;
        CharLowerBuffW(&expected, 1);
        if (lower != expected || KelCharUpper(lower) != unit)
            wrong += unit;
    }
    CHECK(wrong == L"");
    // A mapping that changed nothing would leave no wrong pair, so the number of pairs is checked
    // as well.
    CHECK(pairs > 600);
    CHECK(KelCharUpper(0x00FF) == 0x0178);
    CHECK(KelCharLower(0x24B6) == 0x24D0);
    CHECK(KelCharLower(0x0130) == 0x0130);
}

TEST_CASE("comparisons, searches and copies stop where they should") {
    CHECK(KelStrCmp(L"ab", L"a") == 'b');
    CHECK(KelStrNCmp(L"abc", L"abd", 2) == 0);
    // The zero ends the comparison before the count of 3 does.
    CHECK(KelStrNCmp(L"a\0b", L"a\0c", 3) == 0);
    // The result is the difference after case mapping: 'a' - 'c' is -2, where the raw units would
    // give 'A' - 'c' = -34.
    CHECK(KelStrICmp(L"\u0416A", L"\u0436c") == -2);

    const wchar_t* text = L"aabab";
    CHECK(KelStrStr(text, L"aba") == text + 1);
    CHECK(KelStrChr(text, 0) == text + 5);
    CHECK(KelStrRChr(text, L'a') == text + 3);
    CHECK(KelStrPBrk(text, L"xb") == text + 2);
    CHECK(!KelStrStr(text, L"babx"));

    wchar_t wide[] = L"####";
    KelStrCopyN(wide, L"abc", 3);
    CHECK(KelWidenAscii("\xE9xy", -1, wide, 2) == 2);
    // The copy wrote three units and the widening two, neither adding a zero: the "c" is left from
    // the copy and the "#" from the start.
    CHECK(std::wstring(wide) == L"\u00E9xc#");
    char narrow[] = "###";
    // Only the low byte is kept, so U+0141 becomes 0x41, an "A".
    CHECK(KelNarrowLowBytes(L"\u0141b", -1, narrow, 3) == 2);
    CHECK(std::string(narrow) == "Ab#");
}

TEST_CASE("integers are parsed up to their limits") {
    // In base 0 a leading zero means octal, so "+0178" stops before the 8 with 17 octal = 15.
    // Overflow gives the nearest limit, but the end still moves past all digits. A "0x" without
    // digits is no number, and the end stays at the start.
    const struct {
        const wchar_t* text;
        int base, value, end, error;
    } cases[] = {
        {L"\u3000-0x1A", 16, -26, 6, 0},
        {L"+0178", 0, 15, 4, 0},
        {L"zZ.", 36, 1295, 2, 0},
        {L"-2147483648", 10, INT32_MIN, 11, 0},
        {L"-2147483649", 10, INT32_MIN, 11, ERANGE},
        {L"99999999999x", 10, INT32_MAX, 11, ERANGE},
        {L" 0x", 16, 0, 0, 0},
        {L"1", 1, 0, 0, EINVAL},
    };
    for (const auto& c : cases) {
        INFO(Printable(c.text));
        const wchar_t* end = c.text;
        // A zero expected in errno only means something if no earlier value is left there. It is
        // read right after the call, before a CHECK could change it.
        errno = 0;
        const int value = KelStrToL(c.text, &end, c.base);
        const int error = errno;
        CHECK(value == c.value);
        CHECK(error == c.error);
        CHECK(end - c.text == c.end);
    }
    CHECK(KelStrToIntRange(L"256", nullptr, 10, 0, 255) == 255);
    CHECK(KelStrToI64(L"-9223372036854775807", nullptr, 10) == -INT64_MAX);
    CHECK(KelStrToI64(L"9223372036854775808", nullptr, 10) == INT64_MAX);
}
