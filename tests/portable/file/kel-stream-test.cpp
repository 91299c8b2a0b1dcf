// The memory and file streams.
#include "portable/file/kel-stream.h"

#include "portable/text/kel-string-util.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

namespace {

std::string ReadUpTo(CKelStream& stream, int32_t count, CKelString& text) {
    std::string bytes(count, 0);
    return stream.Read(bytes.data(), count, count, text) ? bytes.substr(0, count) : "<failed>";
}

}  // namespace

TEST_CASE("a memory stream stays inside its block") {
    CKelMemoryStream stream;
    CKelString text;
    const struct {
        int32_t offset;
        KelSeekOrigin origin;
        bool inside;
        const char* rest;
    } cases[] = {
        {1, KelSeekOrigin::Start, true, "bcde"},
        {1, KelSeekOrigin::Current, true, "de"},
        {1, KelSeekOrigin::End, true, "e"},
        {5, KelSeekOrigin::Start, true, "<failed>"},
        {-3, KelSeekOrigin::Current, false, "abcde"},
        {INT32_MAX, KelSeekOrigin::Current, false, "<failed>"},
        {INT32_MIN, KelSeekOrigin::End, false, "<failed>"},
    };
    for (const auto& c : cases) {
        stream.SetData("abcdef", 5);
        int32_t skipped;
        REQUIRE(stream.Read(nullptr, 2, skipped, text));
        CHECK(stream.Seek(c.offset, c.origin, text) == c.inside);
        CHECK(ReadUpTo(stream, 10, text) == c.rest);
        CHECK(stream.IsEof());
    }
    CHECK(text == L"");
}

TEST_CASE("misuse of a stream is asserted and fails") {
    AssertRecorder asserts;
    CKelString text;
    CKelMemoryStream memory;
    CHECK(ReadUpTo(memory, 1, text) == "<failed>");
    CHECK(text == L"reading not initialized");
    CHECK_FALSE(memory.Seek(0, KelSeekOrigin::Start, text));
    memory.SetData(nullptr, 0);
    CHECK(memory.Seek(0, KelSeekOrigin::Start, text));
    CHECK_FALSE(memory.Seek(0, KelSeekOrigin{3}, text));
    CHECK_FALSE(memory.Write("a", 1, text));
    CHECK(asserts.Take() == "kel-file:4892 kel-file:4948 kel-file:4966! kel-file:4919!");

    CKelFileStream file;
    CHECK_FALSE(file.Write("a", 1, text));
    CHECK(text == L"File is not open");
    CHECK(file.GetSize() == -1);
    CHECK(file.GetErrorText() == KelGetErrorText(ERROR_INVALID_HANDLE));
    CHECK(asserts.Take() == "kel-file:4752! kel-file:4752!");
}

TEST_CASE("a file stream alternates between reading and writing, and stops at the end") {
    const TempFolder folder;
    const CKelString path = folder.Path(L"file").c_str();
    CKelFileStream stream;
    CKelString text;
    REQUIRE(stream.Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0, "r+b", text));
    REQUIRE(stream.Write("abcd\nf", 6, text));
    CHECK(stream.GetSize() == 6);
    REQUIRE(stream.Seek(-6, KelSeekOrigin::End, text));
    CHECK(ReadUpTo(stream, 2, text) == "ab");
    REQUIRE(stream.Write("C", 1, text));
    int32_t skipped;
    REQUIRE(stream.Read(nullptr, 1, skipped, text));
    CHECK(stream.Tell() == 4);
    CHECK(ReadUpTo(stream, 10, text) == "\nf");
    CHECK(ReadUpTo(stream, 1, text) == "<failed>");
    CHECK(text == L"Premature end of file");

    AssertRecorder asserts;
    CHECK_FALSE(stream.OpenForRead(path, text));
    CHECK(asserts.Take() == "kel-file:4766!");
    REQUIRE(stream.Close(text));
    REQUIRE(stream.OpenForRead(path, text));
    CHECK(ReadUpTo(stream, 10, text) == "abCd\nf");
}

TEST_CASE("a file stream's failures name the file and the reason") {
    const TempFolder folder;
    const CKelString path = folder.Path(L"file").c_str();
    CKelFileStream stream;
    CKelString text;
    CHECK_FALSE(stream.OpenForRead(path, text));
    CHECK(text == L"Can not open file '" + path + L"'\nReason: " + KelGetErrorText(ERROR_FILE_NOT_FOUND));

    folder.Write(L"file", "abc");
    REQUIRE(stream.OpenForRead(path, text));
    CHECK_FALSE(stream.Write("a", 1, text));
    CHECK(KelStartsWith(text, L"Can not write file '" + path + L"'\nReason: "));
    CHECK(ReadUpTo(stream, 10, text) == "abc");
}
