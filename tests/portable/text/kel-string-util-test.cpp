// The free functions over strings.
#include "portable/text/kel-string-util.h"

#include "tests/support/assert-recorder.h"
#include "tests/support/test.h"

TEST_CASE("texts convert to and from UTF-8 and code pages") {
    // The cases cover sequences of one, three and four bytes in UTF-8, a code page with one byte
    // per character, one with two, and the empty text.
    const struct {
        unsigned codePage;
        const wchar_t* text;
        const char* bytes;
    } cases[] = {
        {CP_UTF8, L"a\u20AC\U0001F600", "a\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {1251, L"a\u0416", "a\xC6"},
        {932, L"\u3042", "\x82\xA0"},
        {1252, L"", ""},
    };
    for (const auto& c : cases) {
        const CKelStringA bytes = KelToMultiByte(c.text, c.codePage);
        CHECK(std::string(bytes.GetView()) == c.bytes);
        // The count -1 means up to the terminator and must give the same text as the exact length,
        // also when that is 0.
        for (const int count : {bytes.GetLength(), -1}) {
            // The old content shows that an empty result replaces the text as well.
            CKelString text = L"old", error;
            CHECK(KelMultiByteToWide(c.bytes, count, c.codePage, false, text, error));
            CHECK(std::wstring(text.GetView()) == c.text);
        }
    }
    // An unknown code page gives an empty string.
    CHECK(KelToMultiByte(L"a", 12345).IsEmpty());
}

TEST_CASE("bytes that do not decode fail with the reason") {
    CKelString text = L"old", error;
    // 0xC3 opens a sequence of two bytes, but '(' cannot continue it. The message gives the
    // position of the lead byte and prints it as the number 195.
    CHECK(!KelFromUtf8("A\xC3(", text, error));
    CHECK(error == L"bad UTF-8 sequence at pos 1 in string A&#195;(");
    CHECK(text == L"old");

    // 0x82 needs a second byte in this code page. Unlike the UTF-8 function above, this one
    // empties the text when it fails; with the flag set to true it accepts the same bytes.
    CHECK(!KelMultiByteToWide("a\x82", 2, 932, false, text, error));
    CHECK(error.GetView().ends_with(L"(error 1113)"));
    CHECK(text.IsEmpty());
    CHECK(KelMultiByteToWide("a\x82", 2, 932, true, text, error));
}

TEST_CASE("an error text is the system's message on one line, and the code") {
    const CKelString denied = KelGetErrorText(ERROR_ACCESS_DENIED);
    CHECK(denied.GetView().ends_with(L" (error 5)"));
    // System messages end in a line break, which has to go before the code is appended.
    CHECK(denied.FindOneOf(L"\r\n") == -1);
    // An HRESULT such as E_FAIL is negative as an int and is shown in hexadecimal, while plain
    // error codes stay decimal.
    CHECK(KelGetErrorText(E_FAIL).GetView().ends_with(L"(error 0x80004005)"));
    // A code for which the system has no message, so the word "Error" takes its place.
    SetLastError(987654);
    CHECK(KelGetLastErrorText() == L"Error(error 987654)");

    // The kinds are compared by their numbers, so reordering KelResult fails here.
    for (const auto& [code, expected] : {std::pair{1314, 6}, {1231, 3}, {112, 8}, {32, 5}}) {
        KelResult kind;
        KelGetFileErrorText(code, kind);
        CHECK(static_cast<int>(kind) == expected);
    }
}

TEST_CASE("printable forms escape what is not ASCII, and those of bytes are bounded") {
    // A carriage return and a tab become visible escapes, but the line feed stays a real one. The
    // length of 6 takes in the zero, which comes out as a number.
    CHECK(KelPrintableW(CKelString(L"a\r\n\t\0\uFFFF", 6)) == L"a\\r\n\\t&#0;&#65535;");
    CHECK(KelPrintableA("\xE9\x7F") == "&#233;\x7F");
    // 4096 bytes are the most that is printed in full. One more, and the first 4096 are followed
    // by three dots; the wide form has no such bound, as the last check shows.
    const CKelStringA full('x', 4096);
    CHECK(KelPrintableA(full) == full);
    CHECK(KelPrintableAW(full + "y") == CKelString(full) + L"...");
    CHECK(KelPrintableW(CKelString(L'x', 5000)).GetLength() == 5000);
}

TEST_CASE("a double always shows a fraction, cut and without trailing zeros") {
    // The digits are cut, not rounded: two thirds end in 6, and 1.99 without digits becomes 1 and
    // gets its ".0" back. At 1e20 the form changes to an exponent of three digits, while 1e15 is
    // still written out.
    const struct {
        double value;
        int digits;
        const wchar_t* text;
    } cases[] = {
        {0, 14, L"0.0"},         {0.1, 14, L"0.1"},
        {100, 14, L"100.0"},     {2.0 / 3, 14, L"0.66666666666666"},
        {1e20, 14, L"1.0e+020"}, {-1.25e-10, 14, L"-1.25e-010"},
        {1.99, 0, L"1.0"},       {1e15, 14, L"1000000000000000.0"},
    };
    for (const auto& c : cases)
        CHECK(KelFormatDouble(c.value, c.digits) == c.text);
}

TEST_CASE("a grouped number keeps its digits and has no fraction") {
    // The separator depends on the user's settings, so the expected text is built from it rather
    // than written with a comma.
    wchar_t separator[8];
    REQUIRE(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8));
    CHECK(KelFormatNumberGrouped(0) == L"0");
    CHECK(KelFormatNumberGrouped(12345) == KelFormat(L"12%s345", separator));
    // The largest value needs all 64 bits, so a detour through a double or a signed integer would
    // change its digits.
    CKelString text = KelFormatNumberGrouped(UINT64_MAX);
    text.Replace(separator, L"");
    CHECK(text == L"18446744073709551615");
}

TEST_CASE("new GUIDs differ and have the registry form") {
    CKelStringA shape = KelNewGuidString();
    CHECK(shape != KelNewGuidString());
    // Turns every hexadecimal digit into 0 so that only the shape is left. Lower-case digits would
    // survive this and fail the comparison.
    for (const char digit : std::string_view("123456789ABCDEF"))
        shape.Replace(digit, '0');
    CHECK(shape == "{00000000-0000-0000-0000-000000000000}");
}

TEST_CASE("digits are read up to the count or the first other character") {
    int value = 0, index = 0;
    const wchar_t* units = L"1234x";
    const wchar_t* end = nullptr;
    // The count stops the reading before the '4', and the end pointer is left on it.
    CHECK(KelParseDecimal(units, 3, value, &end));
    CHECK(value == 123);
    CHECK(end == units + 3);
    // A sign is not a digit, so nothing is read and the call fails.
    CHECK(!KelParseDecimal(L"-1", -1, value));
    // Starts at index 1, behind the percent sign, and reads to the end. The index that comes back
    // is that of the first unit not read.
    CHECK(KelParseHex(L"%fF0", 1, -1, value, &index));
    CHECK(value == 0xFF0);
    CHECK(index == 4);
    CHECK(KelIsHexDigits(L"aF9g", 3));
    CHECK(!KelIsHexDigits(L"aF9g", 4));

    uint64_t large = 0;
    CKelString error;
    // A space may follow the digits, but another character directly after them makes the number
    // bad.
    CHECK(KelParseUInt64("18446744073709551615 bytes", large, error));
    CHECK(large == UINT64_MAX);
    CHECK(!KelParseUInt64("12x y", large, error));
    CHECK(error == L"bad number: 12x y");
}

TEST_CASE("bytes become lower-case hexadecimal digits, unless they are too many") {
    CKelStringA text = "old";
    // The count, not a terminator, sets the length, so the leading zero byte is encoded too. 0xFF
    // must not be sign-extended.
    KelHexEncode("\x00\x7F\xFF", 3, text);
    CHECK(text == "007fff");
    AssertRecorder recorder;
    // Twice 0x3FFFFFFF is 0x7FFFFFFE, and the terminator brings it to INT_MAX. The refusal has to
    // come before the source is read, since it holds a single byte.
    KelHexEncode("", 0x3FFFFFFF, text);
    CHECK(recorder.Take() == "kel-string-util:1597!");
}

TEST_CASE("prefixes and sets are matched within the text") {
    CHECK(KelStartsWith(L"http:", L"http"));
    CHECK(!KelStartsWith(L"htt", L"http"));
    // Only three units of the text may be looked at, so the 'p' behind them does not count.
    CHECK(!KelStartsWithN(L"http:", 3, L"http"));
    CHECK(KelStartsWithNoCase(L"HTTP:", L"http"));
    CHECK(!KelStartsWithNoCase(L"HTT", L"http"));
    // The search starts at index 2. Forward it meets the '?' at 3, backward the '/' at 1; a
    // backward search from -1 has nothing to look at.
    CHECK(KelFindOneOf(L"a/b?c", L"/?", 2, false) == 3);
    CHECK(KelFindOneOf(L"a/b?c", L"/?", 2, true) == 1);
    CHECK(KelFindOneOf(L"a/", L"/", -1, true) == -1);
    CKelString text;
    // The count is an upper limit, and a zero before it ends the text.
    CHECK(KelStringFromChars(text, L"ab\0c", 4).GetLength() == 2);
    CHECK(KelStringFromChars(text, L"abc", 1) == L"a");
}

TEST_CASE("paths and command lines are split, also into the input itself") {
    // A trailing backslash leaves an empty file name. An opening quote that is never closed
    // belongs to the program name along with all that follows, and a slash ends an unquoted name.
    const struct {
        void (*split)(const CKelString&, CKelString&, CKelString&);
        const wchar_t *whole, *first, *second;
    } cases[] = {
        {KelSplitPath, L"C:\\a\\b.txt", L"C:\\a", L"b.txt"},
        {KelSplitPath, L"C:\\a\\", L"C:\\a", L""},
        {KelSplitPath, L"b.txt", L"", L"b.txt"},
        {KelSplitCommandLine, L"  \"C:\\a b\\c.exe\" -x", L"C:\\a b\\c.exe", L" -x"},
        {KelSplitCommandLine, L"\"c.exe -x", L"\"c.exe -x", L""},
        {KelSplitCommandLine, L"c.exe/x y", L"c.exe", L"/x y"},
        {KelSplitCommandLine, L"", L"", L""},
    };
    for (const auto& c : cases) {
        CKelString first = c.whole, second = L"old";
        // The input is also the first output, so a function that writes it before it has read the
        // second part would lose that part.
        c.split(first, first, second);
        CHECK(first == c.first);
        CHECK(second == c.second);
    }
}
