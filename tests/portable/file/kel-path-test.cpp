// Paths and well-known places.
#include "portable/file/kel-path.h"

#include "portable/file/kel-file.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

TEST_CASE("a path is classified, and only an absolute one has a long form") {
    const struct {
        const wchar_t* path;
        bool local;
        const wchar_t* longPath;
    } cases[] = {
        {LR"(c:\a)", true, LR"(\\?\c:\a)"},
        {L"Z:", false, LR"(\\?\Z:)"},
        {LR"(\\server\share)", true, LR"(\\?\UNC\server\share)"},
        {LR"(\\?\c:\a)", true, LR"(\\?\c:\a)"},
        {LR"(\\=a)", true, LR"(\\?\\\=a)"},
        {L"//server", true, nullptr},
        {L"1:/", true, nullptr},
        {LR"(\a)", false, nullptr},
        {L"c", false, nullptr},
        {L"", false, nullptr},
    };
    for (const auto& c : cases) {
        CAPTURE(c.path);
        KelResult code = KelResult::Ok;
        CKelString longPath, text;
        CHECK(KelIsLocalFilePath(c.path) == c.local);
        CHECK(KelMakeLongPath(c.path, longPath, code, text) == (c.longPath != nullptr));
        CHECK(longPath == CKelString(c.longPath));
        CHECK(code == (c.longPath ? KelResult::Ok : KelResult::BadInput));
        CHECK(text == (c.longPath ? CKelString() : L"not absolute file path: " + CKelString(c.path)));
    }
    CHECK_FALSE(KelIsAbsolutePath(nullptr));
}

TEST_CASE("paths come apart at the last backslash and the last dot") {
    const struct {
        const wchar_t *path, *folder, *name, *stem, *withoutSlash;
    } cases[] = {
        {LR"(c:\a\b.c.d)", LR"(c:\a)", L"b.c.d", LR"(c:\a\b.c)", LR"(c:\a\b.c.d)"},
        {LR"(a.b\\)", LR"(a.b\)", L"", L"a", LR"(a.b\)"},
        {L"a//", L"", L"a//", L"a//", L"a/"},
        {L"", L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        CHECK(KelPathGetFolder(c.path) == c.folder);
        CHECK(KelPathGetFileName(c.path) == c.name);
        CHECK(KelPathRemoveExtension(c.path) == c.stem);
        CHECK(KelPathRemoveSlash(c.path) == c.withoutSlash);
    }
}

TEST_CASE("a folder and a name meet in one backslash") {
    for (const wchar_t* folder : {L"a", L"a\\"}) {
        for (const wchar_t* name : {L"b", L"\\b", L"b\\"})
            CHECK(KelPathCombine(folder, name) == L"a\\b");
        CHECK(KelPathCombine(folder, L"") == L"a");
    }
    CHECK(KelPathCombine(L"", L"b") == L"b");
}

TEST_CASE("the host program and a new temporary file are where they are said to be") {
    CHECK(KelFileExists(KelGetExePath()));
    CHECK(KelGetExeFolder() + L"\\test-portable-file.exe" == KelGetExePath());
    CHECK(KelPathExists(KelGetExeFolder()));
    CHECK_FALSE(KelFileExists(KelGetExeFolder()));

    KelResult code;
    CKelString folder, path, text;
    REQUIRE(KelGetSystemTempPath(folder, code, text));
    REQUIRE(KelCreateTempFile(nullptr, path, code, text));
    CHECK(KelStartsWith(path, folder + L"\\bvt"));
    CHECK(KelDeleteFile(path, code, text));
}

TEST_CASE("no temporary file is made in a folder too long for its name") {
    wchar_t original[MAX_PATH];
    GetTempPathW(MAX_PATH, original);
    const TempFolder base;
    for (const size_t units : {246, 247, 252, 258}) {
        CAPTURE(units);
        const std::wstring folder = base.MakeFolderOfLength(units);
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        KelResult code = KelResult::Ok;
        CKelString path, text;
        const bool made = KelCreateTempFile(L"bvcrash", path, code, text);
        CHECK(made == (units == 246));
        if (made) {
            CHECK(KelStartsWith(path, CKelString(folder.c_str()) + L"\\bvc"));
            CHECK(KelDeleteFile(path, code, text));
        } else {
            CHECK(text == L"cannot get temp file name: " + KelGetErrorText(ERROR_FILENAME_EXCED_RANGE));
            CHECK(code == KelResult::BadInput);
        }
        CHECK(TempFolder::IsEmpty(folder));
    }
    SetEnvironmentVariableW(L"TMP", original);
}
