// The bytes of a form.
#include "portable/http/kel-http-multipart.h"

#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

using namespace std::string_literals;

TEST_CASE("a form is its text and file parts between boundaries, and a missing file fails it") {
    const TempFolder folder;
    KelResult code = KelResult::Ok;
    CKelString text;
    CKelFile form;
    REQUIRE(KelOpenForWrite(folder.Path(L"form").c_str(), form, false, code, text));
    CHECK(KelHttpWriteMultipartText(form, "B", "text/plain", "form-data; name=\"a\"", "abc", code, text));
    CHECK(
        KelHttpWriteMultipartFile(form, "B", "image/png", "", folder.Write(L"file", "\0\n\xFF"s).c_str(), code, text));
    CHECK(KelHttpWriteMultipartEnd(form, "B", code, text));
    REQUIRE(form.Close(code, text));
    CHECK(folder.Read(L"form") ==
          "--B\r\ncontent-disposition: form-data; name=\"a\"\r\nContent-Type: text/plain\r\n\r\nabc\r\n"
          "--B\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\n\0\n\xFF\r\n"
          "--B--\r\n\r\n"s);

    REQUIRE(KelOpenForWrite(folder.Path(L"form").c_str(), form, false, code, text));
    CHECK_FALSE(KelHttpWriteMultipartFile(form, "B", "image/png", "", folder.Path(L"missing").c_str(), code, text));
}

TEST_CASE("no two forms have the same boundary") {
    CKelStringA first;
    CKelStringA second;
    CKelString text;
    REQUIRE((KelHttpMakeMultipartBoundary(first, text) && KelHttpMakeMultipartBoundary(second, text)));
    CHECK(first.GetLength() == 38);
    CHECK(first != second);
}
