// The conversions between UTF-16 and UTF-8.
#include "portable/text/kel-utf.h"

#include <windows.h>

#include "tests/support/test.h"

TEST_CASE("every code point converts as Windows converts it") {
    std::wstring units;
    // The unit wraps from 0xFFFF to 0, which ends the loop. Zero itself is left out because it
    // would end the input of the conversions below.
    for (wchar_t unit = 1; unit != 0; ++unit) {
        if (IS_HIGH_SURROGATE(unit)) {
            // Every high surrogate meets every low one: 1024 * 1024 pairs, all code points above
            // 0xFFFF.
            for (wchar_t low = 0xDC00; low <= 0xDFFF; ++low)
                units += {unit, low};
        } else if (!IS_LOW_SURROGATE(unit)) {
            units += unit;
        }
    }
    // Three bytes per unit are always enough: a pair takes four bytes for its two units.
    std::string expected(3 * units.size(), 0);
    expected.resize(WideCharToMultiByte(CP_UTF8, 0, units.data(), units.size(), expected.data(), expected.size(),
                                        nullptr, nullptr));

    // Without an output the call returns the length needed, not counting the terminator. The
    // filler makes any byte left unwritten show.
    std::string bytes(KelUtf16ToUtf8(units.c_str(), -1, nullptr, 0), '#');
    // The extra one is the string's own terminator, which the conversion overwrites with a zero.
    KelUtf16ToUtf8(units.c_str(), -1, bytes.data(), bytes.size() + 1);
    // The second pair of parentheses makes this a plain bool, so a failure does not print
    // megabytes of text.
    CHECK((bytes == expected));
    std::wstring decoded(KelUtf8ToUtf16(expected.c_str(), -1, nullptr, 0), L'#');
    KelUtf8ToUtf16(expected.c_str(), -1, decoded.data(), decoded.size() + 1);
    CHECK((decoded == units));
}

TEST_CASE("bad UTF-8 is replaced, or located when the caller asks") {
    // The bad sequences are overlong forms, a surrogate, a value above 0x10FFFF and sequences that
    // break off. The number of replacements varies: the three bytes of F0 9F 98 before the 'y'
    // give one, the two of E4 B8 at the end give two.
    const struct {
        const char* bytes;
        const wchar_t* replaced;
        KelUtfEnd kind;
    } cases[] = {
        {"x\xC0\xAF", L"x\uFFFD\uFFFD", KelUtfEnd::Invalid},
        {"x\xE0\x80\xAF", L"x\uFFFD\uFFFD\uFFFD", KelUtfEnd::Invalid},
        {"x\xED\xA0\x80", L"x\uFFFD\uFFFD\uFFFD", KelUtfEnd::Invalid},
        {"x\xF0\x8F\x80\x80", L"x\uFFFD\uFFFD\uFFFD\uFFFD", KelUtfEnd::Invalid},
        {"x\xF4\x90\x80\x80", L"x\uFFFD\uFFFD\uFFFD\uFFFD", KelUtfEnd::Invalid},
        {"x\xF0\x9F\x98y", L"x\uFFFDy", KelUtfEnd::Invalid},
        {"x\xE4\xB8", L"x\uFFFD\uFFFD", KelUtfEnd::CutOff},
        {"x\xE4y", L"x\uFFFDy", KelUtfEnd::CutOff},
    };
    for (const auto& c : cases) {
        wchar_t units[8];
        KelUtfEnd kind;
        // Without a pointer for the position, bad bytes are replaced and the conversion runs to
        // its end, so the kind is Complete.
        KelUtf8ToUtf16(c.bytes, -1, units, 8, &kind);
        CHECK(std::wstring(units) == c.replaced);
        CHECK(kind == KelUtfEnd::Complete);
        int position;
        // With the pointer, the conversion stops before the bad sequence. Just the 'x' is written,
        // terminated, and the position is that of the first bad byte.
        CHECK(KelUtf8ToUtf16(c.bytes, -1, units, 8, &kind, &position) == 1);
        CHECK(std::wstring(units) == L"x");
        CHECK(kind == c.kind);
        CHECK(position == 1);
    }
}

TEST_CASE("unpaired surrogates are replaced, or located when the caller asks") {
    const struct {
        const wchar_t* units;
        // May end the input early: in the last case a length of 2 separates the halves of a valid
        // pair.
        int length;
        const char* bytes;
        const wchar_t* copy;
        KelUtfEnd kind;
        // For a high surrogate at the very end of the input, KelUtf16ToWchar gives the position
        // -1, while KelUtf16ToUtf8 gives 1.
        int positionInCopy;
    } cases[] = {
        {L"x\xDC00", 2, "x\xEF\xBF\xBD", L"x\uFFFD", KelUtfEnd::Invalid, 1},
        {L"x\xD83Dy", 3, "x\xEF\xBF\xBDy", L"x\uFFFDy", KelUtfEnd::Invalid, 1},
        {L"x\xD83D\xDE00", 2, "x\xEF\xBF\xBD", L"x\uFFFD", KelUtfEnd::CutOff, -1},
    };
    for (const auto& c : cases) {
        char bytes[8];
        wchar_t copy[8];
        KelUtf16ToUtf8(c.units, c.length, bytes, 8);
        KelUtf16ToWchar(c.units, c.length, copy, 8);
        CHECK(std::string(bytes) == c.bytes);
        CHECK(std::wstring(copy) == c.copy);
        KelUtfEnd kind;
        int position;
        KelUtf16ToUtf8(c.units, c.length, bytes, 8, &kind, &position);
        CHECK(kind == c.kind);
        CHECK(position == 1);
        KelUtf16ToWchar(c.units, c.length, copy, 8, &kind, &position);
        CHECK(position == c.positionInCopy);
    }
}

TEST_CASE("a full output ends after a whole code point, and a zero ends the input") {
    KelUtfEnd kind;
    char bytes[] = "####";
    // Three bytes hold the 'a' and the terminator, which leaves one byte for a character that
    // needs two. The count is 1 and the spare byte is not touched.
    CHECK(KelUtf16ToUtf8(L"a\u00E9", -1, bytes, 3, &kind) == 1);
    CHECK(std::string(bytes, 4) == std::string("a\0##", 4));
    CHECK(kind == KelUtfEnd::OutputFull);
    wchar_t units[] = L"###";
    // The pair would fill both units and leave none for the terminator, so not even its first half
    // is written.
    CHECK(KelUtf8ToUtf16("\xF0\x9F\x98\x80", -1, units, 2, &kind) == 0);
    CHECK(std::wstring(units, 3) == std::wstring(L"\0##", 3));
    // The zero ends the input although the count goes on to the 'b', and that counts as complete.
    CHECK(KelUtf8ToUtf16("a\0b", 3, units, 3, &kind) == 1);
    CHECK(kind == KelUtfEnd::Complete);
    CHECK(KelUtf16ToWchar(nullptr, -1, units, 3) == 0);
}
