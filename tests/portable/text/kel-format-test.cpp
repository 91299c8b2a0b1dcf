// The formatting core, and formatting into strings.
#include "portable/text/kel-format.h"

#include <climits>
#include <cstdio>

#include "portable/text/kel-string.h"
#include "tests/support/test.h"

namespace {

// Passes its arguments to the counting core as a va_list. No buffer is involved, so the result is
// the size the core would ask for, or -1 for a format it refuses.
int Measure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int count = KelVCountA(format, args);
    va_end(args);
    return count;
}

// Checks both widths.
template <class... Args>
void CheckPrints(const std::string& expected, const char* format, Args... args) {
    // The narrow format runs first, then the same format widened unit by unit. The arguments stay
    // the same, so texts in a format checked here need %hs, %ls or %ws, whose width does not
    // depend on that of the format; a plain %s only works with a null.
    INFO(std::string(format));
    CHECK(std::string(KelFormat(format, args...).GetView()) == expected);
    CHECK(KelFormat(CKelString(format), args...) == expected.c_str());
}

template <class Number>
void CheckAgainstRuntime(const char* format, Number value) {
    char expected[1024];
    // _snprintf gives a negative count when the text does not fit, and then leaves no terminator,
    // so the test must stop before the buffer is read as a string. The longest text here is
    // INT_MIN under %.600d, with 601 characters.
    REQUIRE(_snprintf(expected, sizeof expected, format, value) > 0);
    CheckPrints(expected, format, value);
}

}  // namespace

TEST_CASE("texts are padded, and a precision caps the whole field") {
    CheckPrints("100%", "100%%");
    CheckPrints("abc", "abc%");
    // A zero flag pads texts with zeros too, but only on the left: with a minus sign the padding
    // on the right is spaces.
    CheckPrints("   ab|ab   |000ab|ab   |", "%5hs|%-5hs|%05hs|%-05hs|", "ab", "ab", "ab", "ab");
    // The precision limits the padded field and not just the text. Under %10.8hs, "abcdef" would
    // be padded to 10, but the cap of 8 leaves room for two spaces; under %10.3hs no padding is
    // left at all. A point without digits means 0.
    CheckPrints("abc|  abcdef||", "%10.3hs|%10.8hs|%.hs|", "abcdef", "abcdef", "abcdef");
    // A negative width from a star means left-aligned, so -4 gives "ab" and two spaces.
    CheckPrints("ab  |a", "%*ls|%.*ws", -4, L"ab", 1, L"ab");
    CheckPrints("(null)|x|  y", "%s|%.0c|%3c", nullptr, 'x', 'y');
    // %s and %c follow the width of the format, %S and %C take the other one. Between the widths a
    // unit is cut to its low byte: 0x1E9 becomes 0xE9 here, and U+20AC becomes 0xAC in the narrow
    // check below.
    CHECK(KelFormat(L"%s%S%c%C", L"\u20AC", "\xE9", 0x20AC, 0x1E9) == L"\u20AC\u00E9\u20AC\u00E9");
    CHECK(KelFormat("%s%S%C", "\xE9", L"\u20AC", 0x141) == "\xE9\xAC\x41");
}

TEST_CASE("numbers come out as the runtime library prints them") {
    // The values sit at the edges of int, and 70000 does not fit 16 bits, so %hd must cut it to
    // 4464.
    for (const char* format : {"%d",  "%i",  "%u",  "%x",   "%X",  "%o",  "%7d",   "%07d",   "%02x",   "%-7d|",
                               "%+d", "% d", "%#x", "%.5d", "%hd", "%ld", "%I32u", "%.100d", "%.600d", "%600d"}) {
        for (const int value : {0, 42, -42, 70000, INT_MIN, INT_MAX})
            CheckAgainstRuntime(format, value);
    }
    for (const char* format : {"%I64d", "%I64u", "%I64x", "%025I64d", "%+I64d", "%I64X"}) {
        for (const int64_t value : {int64_t{0}, int64_t{-1}, INT64_MIN, INT64_MAX})
            CheckAgainstRuntime(format, value);
    }
    for (const char* format : {"%f", "%.2f", "%10.3e", "%G", "%#.16g"}) {
        for (const double value : {0.0, -1.5, 1e20, -1.7e308})
            CheckAgainstRuntime(format, value);
    }
    // %p gives eight upper-case digits without a 0x, %Lg reads a plain double, and the F in %Fd
    // has no effect.
    CheckPrints("100000000 7 0.5 0000ABCD 8", "%llx %d %Lg %p %Fd", int64_t{1} << 32, 7, 0.5, 0xABCD, 8);
}

TEST_CASE("a bad format gives -1 and leaves a string as it was") {
    // One conversion of 1023 characters from the percent sign to the d. The zeros ask for nothing
    // unusual; the length alone makes it bad.
    const std::string tooLong = "a%" + std::string(1021, '0') + "d";
    for (const char* format :
         {"a%n", "a%q", "a%*d", "a%.*f", "a%.*s", "a%5", "a%-", "a%I64", "a%Id", tooLong.c_str()}) {
        INFO(std::string(format));
        char buffer[16];
        // A star takes the -1, so %.*s gets a negative precision here. The text before the bad
        // conversion stays in the buffer, terminated, whereas the string class below keeps its old
        // text.
        CHECK(KelSPrintfA(buffer, sizeof buffer, format, -1, 0, 0) == -1);
        CHECK(std::string(buffer) == "a");
        CHECK(Measure(format, -1, 0, 0) == -1);
        CKelStringA text = "kept";
        CHECK(text.Format(format, -1, 0, 0).AppendFormat(format, -1, 0, 0) == "kept");
    }
    wchar_t wide[16];
    CHECK(KelSPrintfW(wide, 16, L"%\u0164", 1) == -1);  // its low byte is 'd'
}

TEST_CASE("a short buffer cuts a text, refuses a number and is never overrun") {
    // Each case gets 4 units of room and the value 123, which is '{' as a character. A cut text
    // returns the full room, 4, and keeps three units; a number that does not fit returns -1 and
    // writes none of its digits. 4294967297 is 2^32 + 1: if it wrapped to 1, the number would fit
    // and the character would come out unpadded.
    const struct {
        const wchar_t* format;
        int result;
        const wchar_t* text;
    } cases[] = {
        {L"abc", 3, L"abc"},          {L"abcd", 4, L"abc"}, {L"%9c", 4, L"   "},         {L"%-9c", 4, L"{  "},
        {L"%d", 3, L"123"},           {L"a%d", -1, L"a"},   {L"a%+d", -1, L"a"},         {L"a%o", -1, L"a"},
        {L"%o", 3, L"173"},           {L"%4d", -1, L""},    {L"%99999999999d", -1, L""}, {L"%.4294967297d", -1, L""},
        {L"%4294967297c", 4, L"   "},
    };
    for (const auto& c : cases) {
        INFO(Printable(c.format));
        wchar_t buffer[] = L"######";
        CHECK(KelSPrintfW(buffer, 4, c.format, 123) == c.result);
        CHECK(std::wstring(buffer) == c.text);
        // The first unit past the room that was announced; index 3 is the last one the formatter
        // may write.
        CHECK(buffer[4] == L'#');
    }
}

TEST_CASE("measuring counts texts exactly and numbers by a reserve, and does not overflow") {
    // Texts are exact: 1 + 3 + 5 + 1 = 10.
    CHECK(Measure("<%s%5c>", "abc", 'x') == 10);
    // A number is not converted while measuring, so its count is an upper bound: 65 for a %d that
    // prints one digit. A width of 70 and a precision of 5 raise it to 75.
    CHECK(Measure("%d", 1) == 65);
    CHECK(Measure("%70.5d", 1) == 75);
    CHECK(Measure("%I64d", int64_t{1}) == 129);
    CHECK(Measure("%p", nullptr) == 32);
    CHECK(Measure("%.2f", 1.0) == 320);
    // Width and precision add up to 4,000,000,000, beyond INT_MAX, so the count must fail rather
    // than wrap to a small size.
    CHECK(Measure("%2000000000.2000000000d", 1) == -1);
    CHECK(Measure("%.2147483647f", 1.0) == -1);
    // INT_MIN has no positive counterpart in an int, so turning this width into a left-aligned one
    // must not overflow either.
    CHECK(Measure("%*s%*s", INT_MIN, "", INT_MAX, "") == -1);
}

TEST_CASE("a string takes a formatted text of any length") {
    // Lengths on both sides of 512 and one far above it. Format adds two digits, so its results
    // run from 511 to 515 units in the first five rounds.
    for (const int length : {509, 510, 511, 512, 513, 5000}) {
        const std::string filler(length, 'x');
        CKelStringA text = "old";
        text.Format("%s%d", filler.c_str(), 12).AppendFormat("%s.", filler.c_str());
        CHECK(std::string(text.GetView()) == filler + "12" + filler + ".");
    }
}
