// Writing text.
#include "portable/file/kel-text-writer.h"

#include "tests/support/assert-recorder.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

using namespace std::literals;

TEST_CASE("each mode writes its mark once, its encoding and the line end where one is missing") {
    using enum KelTextMode;
    const struct {
        KelTextMode mode;
        std::string_view bytes;
        const char* asserts;
    } cases[] = {
        {Bytes, "\xE9?\r\nz\n", ""},
        {Ansi, "\xE9\x80\r\nz\n", ""},
        {Utf16, "\xE9\0\xAC\x20\r\0\n\0z\0\n\0"sv, ""},
        {Utf16Bom, "\xFF\xFE\xE9\0\xAC\x20\r\0\n\0z\0\n\0"sv, ""},
        {Utf8, "\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC\r\nz\n", ""},
        {Utf16Big, "", "kel-file:5689!"},
        {Detect, "", "kel-file:5707"},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        AssertRecorder asserts;
        CKelFileStream stream;
        CKelString text;
        REQUIRE(stream.Open(folder.Path(L"text").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0, 0, "wb", text));
        CKelTextWriter writer(stream, c.mode);
        CHECK((writer.WriteLine(L"\xE9\x20AC", text) && writer.WriteLine(L"z\n", text)) == !c.bytes.empty());
        REQUIRE(stream.Close(text));
        CHECK(folder.Read(L"text") == c.bytes);
        CHECK(asserts.Take() == c.asserts);
    }
}
