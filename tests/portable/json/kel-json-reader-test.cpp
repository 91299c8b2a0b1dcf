// Reading JSON: the lenient grammar, strings and numbers, the messages, and hostile input.
#include "portable/json/kel-json-reader.h"

#include <cmath>
#include <random>

#include "portable/file/kel-text-reader.h"
#include "tests/portable/json/json-texts.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/scarce-address-space.h"

namespace {

CKelString FailureOf(const CKelString& json) {
    CKelJsonPtr root;
    CKelString text = L"untouched";
    CHECK(!KelJsonParse(json, root, text));
    CHECK(!root);
    return text;
}

CKelString Repeated(const wchar_t* piece, int count) {
    std::wstring text;
    while (count-- > 0)
        text += piece;
    return text.c_str();
}

}  // namespace

TEST_CASE("JavaScript's literals and loose commas are read") {
    const struct {
        const wchar_t* json;
        const char* tree;
    } cases[] = {
        {L"{a:1 b:'x' ,, 'c' : [1,,2,] }", "{a:1,b:'x','c':[1,,2]}"},
        {L"\t\r\n[,1 2\r\n\"a\"b]", "[,1,2,\"a\",b]"},
        {L"{,a:1,a:2,}", "{a:1,a:2}"},
        {L"({k:true})", "({k:true})"},
        {L"[(1) (x)]", "[(1),(x)]"},
        {L"new\nDate (1, [2])", "newDate(1,[2])"},
        {L"[new 1, 'new' a]", "[new,1,'new',a]"},
        {L"{} anything ]", "{}"},
    };
    for (const auto& c : cases)
        CHECK(Compact(Parsed(c.json)) == c.tree);
}

TEST_CASE("strings give their units") {
    const CKelString longText = Repeated(L"0123456789", 1000);
    const struct {
        CKelString json;
        std::wstring units;
    } cases[] = {
        {LR"("\"\/\\\b\f\n\r\t'")", L"\"/\\\b\f\n\r\t'"},
        {LR"('"\u41Z\U00e9f\uD83D\uDE00')", L"\"AZ\u00E9f\U0001F600"},
        {LR"("a\u0000b")", {L'a', 0, L'b'}},
        {L"'two\nlines'", L"two\nlines"},
        {L"_n\u00E4me9-", L"_n\u00E4me9"},
        {L'"' + longText + L'"', longText.GetString()},
    };
    for (const auto& c : cases) {
        CKelString value;
        CHECK(Parsed(c.json)->GetString(value));
        CHECK(std::wstring(value.GetView()) == c.units);
    }
}

TEST_CASE("integers are kept in both widths") {
    const struct {
        const wchar_t* json;
        int64_t wide;
        int32_t narrow;
    } cases[] = {
        {L"+007 ", 7, 7},
        {L"-4294967298 ", -4294967298, -2},
        {L"2147483648 ", 2147483648, INT32_MIN},
        {L"-9223372036854775808 ", INT64_MIN, 0},
        {L"18446744073709551619 ", 3, 3},
    };
    for (const auto& c : cases) {
        const CKelJsonPtr number = Parsed(c.json);
        int64_t wide = 0;
        int32_t narrow = 0;
        double real = 0;
        CHECK((number->GetInt64(wide) && number->GetInt(narrow) && !number->GetDouble(real) && !number->IsDouble()));
        CHECK(wide == c.wide);
        CHECK(narrow == c.narrow);
    }
}

TEST_CASE("floating-point numbers of any size give the nearest double") {
    const struct {
        CKelString json;
        double value;
    } cases[] = {
        {L"1.5e3", 1500},
        {L"-.25E+1", -2.5},
        {L"1e30", 1e30},
        {L"12345678901.5", 12345678901.5},
        {L"123456789012345678901234567890.0", 123456789012345678901234567890.0},
        {L"1.1e-300", 1.1e-300},
        {L"0.12345678901234999", 0.12345678901234},
        {L"-1e99999999999999999999999", -INFINITY},
        {L"1e-99999999999999999999999", 0},
        {L"0e4294967297", 0},
        {Repeated(L"9", 50000) + L".5", INFINITY},
    };
    for (const auto& c : cases) {
        const CKelJsonPtr number = Parsed(c.json + L' ');
        double value = -1;
        int32_t integer = 0;
        CHECK((number->GetDouble(value) && number->IsDouble() && !number->GetInt(integer)));
        CHECK(value == c.value);
    }
}

TEST_CASE("malformed text is refused with its source, line and reason") {
    const struct {
        const wchar_t* json;
        const wchar_t* reason;
    } cases[] = {
        {L"[@]", L"expected value"},
        {L"((1))", L"expected value"},
        {L"( 1)", L"expected value"},
        {L"{1:2}", L"expected property name"},
        {L"{a 1}", L"expected ':'"},
        {L"[- 1]", L"expected number"},
        {L"[1.]", L"expected fraction part of a floating point number"},
        {L"[1e+]", L"expected exponent"},
        {LR"('\'')", L"wrong escape sequence"},
        {LR"("\uZ")", L"expected hex char code"},
        {LR"("\uD800a")", L"expecting '\\'"},
        {LR"("\uD800\n")", L"expecting second part of UTF16 surrogate pair"},
        {L"[new Date]", L"expected '('"},
    };
    for (const auto& c : cases)
        CHECK(FailureOf(CKelString(L"\n\r\n") + c.json) == CKelString(L"<memory>(3): wrong format: ") + c.reason);
    for (const wchar_t* blank : {L"", L" \t\r\n"})
        CHECK(FailureOf(blank) == L"empty");
    for (const wchar_t* cutOff : {L"1.5", L"word", L"'a", L"'\\u4", L"[1,", L"{a:", L"{a:1 ", L"(1 )", L"new Date"})
        CHECK(FailureOf(cutOff) == L"untouched");
}

TEST_CASE("nesting ends at 256 levels") {
    const struct {
        const wchar_t* opening;
        const wchar_t* closing;
    } cases[] = {{L"[", L"]"}, {L"{a:", L"}"}, {L"new A(", L")"}, {L"([", L"])"}};
    for (const auto& c : cases) {
        const auto nested = [&](int depth) { return Repeated(c.opening, depth) + L'1' + Repeated(c.closing, depth); };
        Parsed(nested(256));
        for (const int depth : {257, 100000})
            CHECK(FailureOf(nested(depth)) == L"<memory>(1): wrong format: nesting too deep");
    }
}

TEST_CASE("no jumble of tokens raises an assertion") {
    const std::wstring tokens[] = {L"{",  L"}",  L"[", L"]",   L"(",    L")",      L",",       L":",   L"'",
                                   L"\"", L"\\", L"a", L"new", L"new ", L"\\u",    L"\\uD800", L"1",   L"-",
                                   L".",  L"e",  L" ", L"\n",  L"\r",   L"\u0663", L"\xFFFF",  {L'\0'}};
    AssertRecorder recorder;
    std::mt19937 random(1);
    for (int round = 0; round < 20000; ++round) {
        std::wstring json = round % 2 ? L"[" : L"";
        for (int count = random() % 10; count > 0; --count)
            json += tokens[random() % std::size(tokens)];
        CKelJsonPtr root;
        CKelString text;
        const bool parsed = KelJsonParse(CKelString(json), root, text);
        REQUIRE_MESSAGE((parsed == (root != nullptr) && recorder.reports.empty()), json);
    }
}

TEST_CASE("a value that memory cannot hold ends the read at once, with one report") {
    constexpr int kUnits = 8 << 20;
    const struct {
        const wchar_t* opening;
        wchar_t unit;
        const wchar_t* closing;
    } cases[] = {
        {L"{sValue: '", L'x', L"'}"},
        {L"{sValue: ", L'x', L" }"},
        {L"{sValue: ", L'7', L" }"},
        {L"{sValue: 0.", L'7', L" }"},
    };
    for (const auto& c : cases) {
        const CKelString json = c.opening + CKelString(c.unit, kUnits) + c.closing;
        AssertRecorder recorder;
        CKelString text;
        {
            // Room for the reader's two copies of the text and a quarter of another, where the value grows.
            const ScarceAddressSpace scarce(json.GetLength() * sizeof(wchar_t) * 9 / 4);
            text = FailureOf(json);
        }
        CAPTURE(c.opening);
        CHECK(text.GetView().ends_with(L"(error 8)"));
        CHECK(recorder.Take() == "kel-string:1118");
    }
}

TEST_CASE("a stream that cannot be read is not called empty") {
    struct Broken : CKelMemoryStream {
        bool Read(void*, int32_t, int32_t&, CKelString& text) override {
            text = L"broken";
            return false;
        }
        bool IsEof() const override { return false; }
    } stream;
    CKelTextReader reader(stream, KelTextMode::Bytes);
    CKelJsonPtr root;
    CKelString text;
    CHECK(!KelJsonParseDocument(reader, root, text));
    CHECK(text == L"broken");
}

TEST_CASE("a value that is read twice, or from the wrong unit, reports it") {
    CKelMemoryStream stream;
    stream.SetData("1111", 4);
    CKelTextReader reader(stream, KelTextMode::Bytes);
    AssertRecorder recorder;
    CKelString text;
    for (const wchar_t* json : {L"'a'", L"1 ", L"{}", L"[]"})
        CHECK(!Parsed(json)->Parse(reader, 0, text));
    CHECK(!CKelJsonArray(true).Parse(reader, 0, text));
    CHECK(recorder.Take() == "kel-json:1482! kel-json:1704! kel-json:1921! kel-json:2171! kel-json:2169!");
    CHECK(!CKelJsonConstructor().Parse(reader, 0, text));
    CHECK(text == L"<memory>(0): wrong format: expected object name");
}
