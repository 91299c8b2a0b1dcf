// Reading text by line and by character.
#include "portable/file/kel-text-reader.h"

#include <algorithm>
#include <functional>

#include "tests/support/assert-recorder.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

using namespace std::literals;

namespace {

// Memory is read in place and a file unit by unit; both must give the same.
void WithBothStreams(std::string_view bytes, KelTextMode mode, const std::function<void(CKelTextReader&)>& check) {
    CKelMemoryStream memory;
    memory.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    const TempFolder folder;
    CKelFileStream file;
    CKelString text;
    REQUIRE(file.OpenForRead(folder.Write(L"text", bytes).c_str(), text));
    for (CKelStream* stream : std::initializer_list<CKelStream*>{&memory, &file}) {
        CAPTURE(stream->GetName());
        CKelTextReader reader(*stream, mode);
        check(reader);
    }
}

// Each line is followed by '|' when it ended with LF, and else by '.'.
std::wstring ReadLines(CKelTextReader& reader, CKelString& text) {
    std::wstring lines;
    for (CKelString line; reader.ReadLine(line, text);)
        lines += std::wstring(line.GetView()) + (reader.LastLineEndedWithLf() ? L'|' : L'.');
    return lines;
}

std::wstring ReadChars(CKelTextReader& reader, size_t limit = SIZE_MAX) {
    std::wstring units;
    CKelString text;
    for (wchar_t unit; units.size() < limit && reader.ReadChar(unit, text);)
        units += unit;
    return units;
}

}  // namespace

TEST_CASE("lines are decoded in each mode") {
    using enum KelTextMode;
    const struct {
        KelTextMode mode;
        std::string_view bytes;
        std::wstring_view lines;
    } cases[] = {
        {Bytes, "", L""},
        {Bytes, "a\r\r\n\n\rb\x80\0c\r"sv, L"a||\rb\x80\0c."sv},
        {Ansi, "\x80\r\n", L"\x20AC|"},
        {Utf8, "\xC3\xA9\n\n\xF0\x9F\x98\x80", L"\xE9||\xD83D\xDE00."},
        {Utf16, "\x01\x0A\x00\x01\x0A\x01\r\0\n\0b\0"sv, L"\x0A01\x0100\x010A|b."},
        {WideMemory, "a\0b"sv, L"a."},
        {Detect, "\xFF\xFE\x61\x01\n\0"sv, L"\x0161|"},
        {Detect, "\xFE\xFF\x0A\x00\0\n\0b"sv, L"\x0A00|b."},
        {Detect, "\xEF\xBB\xBF\xC3\xA9", L"\xE9."},
        {Detect, "\xEF\xBB\xC3\xA9\nb", L"\xEF\xBB\xC3\xA9|b."},
        {Detect, "\n\xFF\xFE", L"|\xFF\xFE."},
        {Detect, "a\r\nb", L"a|b."},
        {Detect, "a", L"a."},
        {Detect, "ab", L"ab."},
        {Detect, "\xFF\xFE", L""},
        {Detect, "", L""},
    };
    for (const auto& c : cases) {
        WithBothStreams(c.bytes, c.mode, [&](CKelTextReader& reader) {
            CKelString text;
            CHECK(ReadLines(reader, text) == std::wstring(c.lines));
            CHECK(reader.GetLine() == std::ranges::count(c.lines, L'|'));
            CHECK_FALSE(reader.HasFailed());
        });
    }
}

TEST_CASE("a line longer than the first buffer comes whole") {
    WithBothStreams(std::string(10000, 'a') + "b\nc", KelTextMode::Detect, [](CKelTextReader& reader) {
        CKelString text;
        CHECK(ReadLines(reader, text) == std::wstring(10000, L'a') + L"b|c.");
    });
}

TEST_CASE("damaged text is a failure and not the end") {
    const struct {
        KelTextMode mode;
        std::string_view bytes;
        std::wstring_view reason;
    } cases[] = {
        {KelTextMode::Utf8, "a\nb\xFF", L"bad UTF-8 sequence at pos 1 in string b"},
        {KelTextMode::Utf16, "a\0\n\0b"sv, L"premature end of file"},
    };
    for (const auto& c : cases) {
        WithBothStreams(c.bytes, c.mode, [&](CKelTextReader& reader) {
            CKelString text;
            CHECK(ReadLines(reader, text) == L"a|"s);
            CHECK(reader.HasFailed());
            CHECK_MESSAGE(text.GetView().starts_with(c.reason), text);
        });
    }
}

TEST_CASE("characters come with one LF between lines and none at the end") {
    for (const std::string_view bytes : {"ab\r\n\ncd", "ab\n\ncd\n"}) {
        WithBothStreams(bytes, KelTextMode::Bytes,
                        [](CKelTextReader& reader) { CHECK(ReadChars(reader) == L"ab\n\ncd"s); });
    }
}

TEST_CASE("a character can be put back within its line, and ReadLine takes the rest") {
    WithBothStreams("abc\nde\n", KelTextMode::Bytes, [](CKelTextReader& reader) {
        AssertRecorder asserts;
        reader.UngetChar();
        CHECK(ReadChars(reader, 1) == L"a"s);
        reader.UngetChar();
        reader.UngetChar();
        CHECK(asserts.Take() == "kel-file:5519! kel-file:5520!");
        CHECK(ReadChars(reader, 1) == L"a"s);
        CKelString text;
        CHECK(ReadLines(reader, text) == L"bc|de|"s);
        CHECK(reader.GetLine() == 2);
    });
}
