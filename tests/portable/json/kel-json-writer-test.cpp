// Writing JSON: the layout, the escapes, and failures.
#include "portable/json/kel-json-writer.h"

#include "tests/portable/json/json-texts.h"
#include "tests/support/assert-recorder.h"

namespace {

constexpr wchar_t kTree[] = L"({a:[1,,{b:{}}] 'c':new D(x,[])})";

}  // namespace

TEST_CASE("objects are indented and lists stay on their line") {
    CHECK(Written(Parsed(kTree)) ==
          "({\n"
          "   a: [ 1, , {\n"
          "      b: {\n"
          "      }\n"
          "   } ],\n"
          "   'c': new D( x, [  ] )\n"
          "})");
}

TEST_CASE("strings and numbers are written so that they read back") {
    const struct {
        const wchar_t* json;
        const char* written;
    } cases[] = {
        {L"abc1", "abc1"},
        {L"my_name", R"("my_name")"},
        {L"\u00E9", R"("\u00E9")"},
        {L"''", "''"},
        {LR"("a/b\"\\\b\f\n\r\t'")", R"("a\/b\"\\\b\f\n\r\t'")"},
        {L"'<\x01\x7F\U0001F600>'", "'\\u003C\\u0001\x7F\\uD83D\\uDE00\\u003E'"},
        {LR"('it\u27s')", R"('it\u0027s')"},
        {L"-9223372036854775807", "-9223372036854775807"},
        {L"-0", "0"},
        {L"1.50e3", "1500.0"},
        {L"1e30", "1.0e+030"},
        {L"-1e400", "-1.0e+999"},
    };
    for (const auto& c : cases) {
        CHECK(Written(Parsed(CKelString(c.json) + L' ')) == c.written);
        CHECK(Written(Parsed(CKelString(c.written) + L' ')) == c.written);
    }
}

TEST_CASE("only the empty text and plain words need no quotes") {
    for (const auto& [value, expected] : {std::pair{L"", false}, {L"a1", false}, {L"1a", true}, {L"a b", true}}) {
        CKelString escaped = L"old";
        bool needsQuotes = !expected;
        KelJsonEscapeString(escaped, value, needsQuotes);
        CHECK(escaped == value);
        CHECK(needsQuotes == expected);
    }
}

TEST_CASE("a failed write at any byte fails the whole") {
    const CKelJsonPtr root = Parsed(kTree);
    for (size_t failAt = 0, size = Written(root).size(); failAt < size; ++failAt) {
        CollectingStream stream;
        stream.failAt = failAt;
        CKelTextWriter writer(stream, KelTextMode::Bytes, KelLineEnd::Lf);
        CKelString text;
        CHECK((!root->Write(writer, 0, text) && text == L"full"));
    }
}

TEST_CASE("a zero unit and an unread value are reported") {
    AssertRecorder recorder;
    CHECK(Written(Parsed(LR"("\u0")")) == R"("\u0000")");
    CollectingStream stream;
    CKelTextWriter writer(stream, KelTextMode::Bytes);
    CKelString text;
    CHECK(!CKelJsonString().Write(writer, 0, text));
    CHECK(!CKelJsonNumber().Write(writer, 0, text));
    CHECK(recorder.Take() == "kel-json:2319 kel-json:1568! kel-json:1822!");
}
