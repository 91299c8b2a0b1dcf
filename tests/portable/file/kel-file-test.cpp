// Files.
#include "portable/file/kel-file.h"

#include "tests/support/assert-recorder.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

namespace {

struct FileFixture {
    TempFolder folder;
    const CKelString path = folder.Path(L"100%s.bin").c_str();
    CKelFile file;
    KelResult code = KelResult::Ok;
    CKelString text;

    std::string Content() const { return folder.Read(L"100%s.bin"); }
};

}  // namespace

TEST_CASE_FIXTURE(FileFixture, "a file is replaced, appended to, positioned and read to its end") {
    REQUIRE(KelWriteFileFromString(path, "a longer former content", code, text));
    REQUIRE(KelWriteFileFromString(path, CKelStringA("a\0c", 3), code, text));
    REQUIRE(KelOpenForWrite(path, file, true, code, text));
    REQUIRE(file.WriteString("de", code, text));

    CKelString slashed = path;
    slashed.Replace(L'\\', L'/');
    REQUIRE(KelOpenForRead(slashed, file, code, text));
    CHECK(file.GetPath() == slashed);
    CHECK(Content() == std::string("a\0cde", 5));

    char buffer[8];
    int32_t count;
    int64_t size;
    CHECK((file.GetSize(size, code, text) && size == 5));
    REQUIRE((file.Seek(3, code, text) && file.Read(buffer, 8, count, code, text)));
    CHECK(std::string(buffer, count) == "de");
    CHECK((file.Read(buffer, 8, count, code, text) && count == 0));
    CHECK((file.Seek(int64_t{1} << 32, code, text) && file.Read(buffer, 8, count, code, text) && count == 0));
    CHECK((file.Close(code, text) && file.Close(code, text)));

    CKelStringA bytes;
    for (const int32_t limit : {100, 4, 0}) {
        REQUIRE(KelReadFileToString(path, limit, bytes, code, text));
        CHECK(bytes.GetView() == Content().substr(0, limit));
    }
    CHECK(code == KelResult::Ok);
    CHECK(text == L"");
}

TEST_CASE_FIXTURE(FileFixture, "a file of several blocks is copied behind what the destination holds") {
    const std::string source = std::string(70000, 'x') + "end";
    REQUIRE((KelOpenForWrite(path, file, false, code, text) && file.WriteString("head", code, text)));
    REQUIRE(KelCopyFileToHandle(file, folder.Write(L"source", source).c_str(), code, text));
    file.CloseQuietly();
    CHECK(Content() == "head" + source);
}

TEST_CASE_FIXTURE(FileFixture, "failures name the file and give the kind of the error") {
    CKelStringA bytes = "kept";
    CHECK_FALSE(KelReadFileToString(path, 10, bytes, code, text));
    CHECK(text == L"cannot open file to read: cannot open file '" + path + L"' for read: " +
                      KelGetErrorText(ERROR_FILE_NOT_FOUND));
    CHECK(code == KelResult::BadInput);
    CHECK(bytes == "kept");

    REQUIRE(KelOpenForWrite(path, file, false, code, text));
    char byte;
    int32_t count = 1;
    CHECK_FALSE(file.Read(&byte, 1, count, code, text));
    CHECK(text == L"reading file " + path + L": " + KelGetErrorText(ERROR_ACCESS_DENIED));
    CHECK(code == KelResult::AccessDenied);
    CHECK(count == 0);
    CHECK_FALSE(file.Write(&byte, -1, code, text));
    CHECK_FALSE(file.Seek(-1, code, text));

    CHECK_FALSE(KelWriteFileFromString(path, "second writer", code, text));
    CHECK(text == L"Cannot create local file " + path + L": " + KelGetErrorText(ERROR_SHARING_VIOLATION));

    CHECK_FALSE(KelOpenForRead(L"relative", file, code, text));
    CHECK(text == L"not absolute file path: relative");
    CHECK_FALSE(file.IsOpen());
}

TEST_CASE_FIXTURE(FileFixture, "deleting overcomes the read-only attribute and reports the rest") {
    REQUIRE(KelWriteFileFromString(path, "", code, text));
    REQUIRE(SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY));
    CHECK(KelDeleteFile(path, code, text));
    CHECK_FALSE(KelPathExists(path));
    CHECK(text == L"");

    CHECK_FALSE(KelDeleteFile(path, code, text));
    CHECK(text == KelGetErrorText(ERROR_FILE_NOT_FOUND));
    CHECK(code == KelResult::BadInput);

    AssertRecorder asserts;
    KelDeleteFileSilent(path + L"/a");
    CHECK(asserts.Take() == "kel-file:173!");
}
