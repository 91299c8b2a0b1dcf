// Cracking, escaping and unescaping URLs.
#include "portable/net/kel-url.h"

#include "tests/support/assert-recorder.h"
#include "tests/support/test.h"

namespace {

// Checks how CKelUrl cracks a URL into fields, and how the escaping and unescaping functions treat
// flags, short buffers and malformed input. Describe flattens a cracked URL into one line, so a
// single comparison covers the scheme's name and number, user, password, host, port, path and
// extra part. The tests run mostly over tables of input and expected text, and those for failures
// also check what is left in the record or buffer.
CKelString Describe(const CKelUrl& url) {
    return KelFormat(L"%s=%d|%s|%s|%s|%d|%s|%s", url.GetSchemeName(), url.GetScheme(), url.GetUser(), url.GetPassword(),
                     url.GetHost(), url.GetPort(), url.GetPath(), url.GetExtra());
}

}  // namespace

TEST_CASE("a URL is cracked into its fields") {
    const struct {
        const wchar_t* text;
        const wchar_t* fields;
    } cases[] = {
        {L"http://h", L"http=2|||h|80||"},
        {L"HTTPS://u:p@h:8443/a/b?x=1#f", L"HTTPS=3|u|p|h|8443|/a/b|?x=1#f"},
        {L"https://u:p:?#@h/@:", L"https=3|u|p:?#|h|443|/@:|"},
        {L"http://u:123@h", L"http=2|u|123|h|80||"},
        {L"http://:@h", L"http=2|||h|80||"},
        {L"http://h:", L"http=2|||h|0||"},
        {L"http://h:65535/", L"http=2|||h|65535|/|"},
        {L"http://h:8080?q=1", L"http=2|||h|8080||?q=1"},
        {L"http://h:8080?to=a@b/c", L"http=2|||h|8080||?to=a@b/c"},
        {L"http://h#@other", L"http=2|||h|80||#@other"},
        {L"http:/x", L"http=2||||80|/x|"},
        {L"file:///C:/dir/a#b?c", L"file=4||||0|/C:/dir/a#b?c|"},
        {L"file:C:\\x", L"file=4||||0|C:\\x|"},
        {L"mailto:u@h:25", L"mailto=6|u||h|0||"},
        {L"socks://h", L"socks=7|||h|1080||"},
        {L"other://h/p", L"other=-1|||h|0|/p|"},
    };
    for (const auto& c : cases) {
        CKelUrl url;
        CHECK(url.Crack(c.text));
        CHECK(Describe(url) == c.fields);
    }
}

TEST_CASE("a bad URL leaves a reset record") {
    // The port 4294967376 is 2^32 + 80 and would pass for 80 if it wrapped in 32 bits. Signs and
    // spaces are refused too, though common number parsers accept them.
    for (const wchar_t* text : {L"", L"h", L"h/x:y", L"mailto://u@h", L"http://:p@h", L"http://a@b@c",
                                L"http://a@b:c@d", L"http://h:65536", L"http://h:4294967376/", L"http://h:-1",
                                L"http://h:8080\\x", L"http://h:80x/y", L"http://h:+80", L"http://h: 80"}) {
        INFO(text);
        CKelUrl url;
        // A good URL fills the fields first, so the comparison below proves that the failed Crack
        // has cleared them.
        REQUIRE(url.Crack(L"http://u:p@h/a?b"));
        CHECK_FALSE(url.Crack(text));
        CHECK(Describe(url) == L"=-1||||0||");
    }
}

TEST_CASE("each field takes its capacity and no more") {
    // The room is the longest run of letters that fits. The slash of the path and the question
    // mark of the extra part are stored too, so 2047 letters make 2048 characters.
    const struct {
        const wchar_t* format;
        int room;
    } cases[] = {{L"%s://h", 32},         {L"http://%s/", 256},   {L"http://%s@h", 128},
                 {L"http://u:%s@h", 128}, {L"http://h/%s", 2047}, {L"http://h:81?%s", 2047}};
    for (const auto& c : cases) {
        INFO(c.format);
        CHECK(CKelUrl().Crack(KelFormat(c.format, CKelString(L'a', c.room).GetString())));
        CHECK_FALSE(CKelUrl().Crack(KelFormat(c.format, CKelString(L'a', c.room + 1).GetString())));
    }
}

TEST_CASE("the flags decide what is escaped") {
    // With kKelUrlDecodeFirst, "%41%3f%4" first becomes "A?", losing the unfinished escape, and is
    // then escaped to "A%3F". Path mode turns backslashes into slashes only after a known scheme
    // such as http or when told that there is none, and leaves a ".." that has nothing to go up
    // from.
    const struct {
        const char* source;
        uint32_t flags;
        const char* escaped;
    } cases[] = {
        {"aZ9!'()*-./:_~% ?#&=+@;,\"\x7F\xE9", 0, "aZ9!'()*-./:_~%%20%3F%23%26%3D%2B%40%3B%2C%22%7F%E9"},
        {"a b?", kKelUrlCopyAll, "a b?"},
        {"a b?", kKelUrlSpacesOnly, "a%20b?"},
        {"a b?c d", kKelUrlCopyExtra, "a%20b?c d"},
        {"%41%3f%4", kKelUrlDecodeFirst, "A%3F"},
        {"HTTP:\\\\H\\a/./b/../.c/d/..", kKelUrlPathMode, "http://H/a/.c/"},
        {"http://h/../a", kKelUrlPathMode, "http://h/../a"},
        {"http://h/a/../b", kKelUrlPathMode | kKelUrlKeepDots, "http://h/a/../b"},
        {"FILE:\\\\c\\d", kKelUrlPathMode, "file://c%5Cd"},
        {"a\\b", kKelUrlPathMode, "a%5Cb"},
        {"\\..\\b", kKelUrlPathMode | kKelUrlPathWithoutScheme, "/../b"},
    };
    for (const auto& c : cases) {
        char buffer[80];
        REQUIRE(KelUrlEscapeBuffer(c.source, buffer, nullptr, sizeof(buffer), c.flags));
        CHECK(CKelStringA(buffer) == c.escaped);
    }
    // With true the text is escaped as UTF-8, two bytes for each of these letters. With false each
    // letter becomes one byte, and the Cyrillic one, which has none, turns into a question mark:
    // %3F.
    CHECK(KelUrlEscape(L"%\u00E9\u0416", true) == "%25%C3%A9%D0%96");
    CHECK(KelUrlEscape(L"%\u00E9\u0416", false) == "%25%E9%3F");
}

TEST_CASE("a short buffer is never overrun, and the count says what is needed") {
    // The index is the capacity, and the stars are bytes left alone. The three characters of %20
    // are written together, so capacities 2 to 4 get only the "a". At 5 the text is complete but
    // its closing zero has no room, which still counts as failure.
    const char* const written[] = {"*******", "a******", "a******", "a******", "a******", "a%20b**", "a%20b"};
    for (uint32_t capacity = 0; capacity < std::size(written); ++capacity) {
        char buffer[] = "*******";
        uint32_t count = 0;
        CHECK(KelUrlEscapeBuffer("a b", buffer, &count, capacity, 0) == (capacity == 6));
        // The count leaves out the closing zero, so a caller has to allow one more.
        CHECK(count == 5);
        CHECK(CKelStringA(buffer) == written[capacity]);
    }
}

TEST_CASE("unescaping takes the digits that are there") {
    // One digit is enough: "%4z" gives 4 and then z. A percent sign before another stands for
    // itself while the second still starts an escape, so "%%41" gives "%A". One with neither digit
    // nor percent sign after it is dropped.
    CHECK(KelUrlUnescapeA("%41%2f%4z%zz%%41100%") == "A/\x04zzz%A100");
    CHECK(UrlUnescape(L"%C3%A9%\u0141%%") == L"\u00C3\u00A9\u0141%");

    AssertRecorder recorder;
    // Here the bytes are read as UTF-8, whereas UrlUnescape above makes each of them a character.
    // FF cannot occur in UTF-8, so the second call returns nothing, not even the "a", and leaves
    // the one recorded assert.
    CHECK(KelUrlUnescape("%C3%A9") == L"\u00E9");
    CHECK(KelUrlUnescape("a%FF") == L"");
    CHECK(recorder.Take() == "kel-url:132");
}
