// Facts about the process and the system.
#include "portable/base/kel-osver.h"

#include <shlwapi.h>

#include "portable/base/kel-base.h"
#include "portable/text/kel-string-util.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/built-file.h"
#include "tests/support/scratch-registry.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

TEST_CASE("the paths of the program and of a module are long, and differ in their trailing backslash") {
    const TempFolder folder;
    const std::wstring path = folder.Path(L"A long module name.dll");
    wchar_t shortPath[MAX_PATH];
    REQUIRE(CopyFileW(BuiltFile(L"sample-module.dll").c_str(), path.c_str(), TRUE));
    REQUIRE(GetShortPathNameW(path.c_str(), shortPath, MAX_PATH));
    const CKelModule module(LoadLibraryW(shortPath));
    REQUIRE(KelInitModulePaths(module));
    CHECK(g_strDllPath == path.c_str());
    CHECK(g_strDllFolder == (folder.Path() + L'\\').c_str());
    CHECK(g_strExeFolder + L'\\' == BuiltFile(L"").c_str());
    CHECK(g_strExePath == g_strExeFolder + L'\\' + g_strExeName);

    AssertRecorder asserts;
    CKelString error;
    CHECK_FALSE(KelGetModulePaths(reinterpret_cast<HMODULE>(16), error));
    CHECK(error == L"Cannot get my DLL path");
    CHECK(asserts.Take() == "kel-osver:146");
}

TEST_CASE("the system is named by the first row that fits it") {
    const struct {
        DWORD major, minor;
        BYTE type;
        WORD suites;
        bool r2;
        const wchar_t* name;
    } cases[] = {
        {6, 0, 1, 0, false, L"Vista"},
        {6, 1, 3, 0, false, L"Server 2008 R2"},
        {5, 2, 1, 0x2000, true, L"Server 2003 R2 "},
        {5, 2, 3, 0x8000, false, L"Home Server"},
        {5, 2, 3, 0x2010, false, L"Windows Server 2003"},
        {5, 1, 1, 0x0300, false, L"XP Home"},
        {5, 0, 3, 0x0082, false, L"Win 2000 Datacenter Server"},
        {10, 0, 1, 0, false, L""},
    };
    for (const auto& c : cases) {
        OSVERSIONINFOEXW version{};
        version.dwMajorVersion = c.major;
        version.dwMinorVersion = c.minor;
        version.wProductType = c.type;
        version.wSuiteMask = c.suites;
        CHECK(KelGetOsName(version, c.r2) == c.name);
    }

    CKelString error;
    CHECK(KelInitOsInfo(error));
    CHECK(g_strOsName == L"Windows 7");
    CHECK(g_bWinStaVisible);
    CHECK(KelIsVistaOrLater());
    CHECK(KelGetLocaleLangAbbrev(0x0407) == L"DEU");
    CHECK(KelGetLocaleLangAbbrev(0xDEAD).IsEmpty());
}

TEST_CASE("Internet Explorer's version comes from the registry, and from its library when that is malformed") {
    const auto versionBy = [](decltype(KelGetIEVersion) get) {
        DWORD parts[] = {77, 77, 77};
        return get(&parts[0], &parts[1], &parts[2]) ? KelFormat(L"%d.%d.%d", parts[0], parts[1], parts[2]) : L"none";
    };
    const CKelString shell = versionBy(KelGetShellIEVersion);
    CHECK(shell != L"none");
    const ScratchRegistry registry(HKEY_LOCAL_MACHINE);
    CHECK(versionBy(KelGetIEVersion) == L"none");
    const struct {
        const wchar_t* stored;
        CKelString version;
    } cases[] = {{L"9.11.9600.17843", L"9.11.9600"}, {L"0.1.2.3", shell}, {L"9.1.2", shell}};
    for (const auto& c : cases) {
        registry.SetString(L"Software\\Microsoft\\Internet Explorer", L"Version", c.stored);
        CHECK(versionBy(KelGetIEVersion) == c.version);
        CHECK(KelGetIEVersion(nullptr, nullptr, nullptr));
    }
}

TEST_CASE("a process's integrity level is read, or the failed step is named") {
    DWORD rid = 0;
    CKelString error;
    CHECK(KelGetProcessIntegrityLevel(GetCurrentProcessId(), &rid, error));
    CHECK((rid == SECURITY_MANDATORY_MEDIUM_RID || rid == SECURITY_MANDATORY_HIGH_RID));
    CHECK_FALSE(KelGetProcessIntegrityLevel(0x7FFFFFF0, &rid, error));
    CHECK(error == L"KelGetProcessIntegrityLevel: cannot open process: " + KelGetErrorText(ERROR_INVALID_PARAMETER));
    CHECK_FALSE(KelGetProcessIntegrityLevel(GetCurrentProcessId(), nullptr, error));
    CHECK(error == L"KelGetProcessIntegrityLevel: bad arg");
}

TEST_CASE("a temporary folder that cannot be written gives way to one on the Windows drive") {
    wchar_t original[MAX_PATH];
    GetTempPathW(MAX_PATH, original);
    const TempFolder folder;
    wchar_t found[MAX_PATH];

    SetEnvironmentVariableW(L"TMP", folder.Path().c_str());
    CHECK(KelGetTempFolder(found, MAX_PATH));
    CHECK(found == folder.Path());
    CHECK(PathIsDirectoryEmptyW(found));
    CHECK_FALSE(KelGetTempFolder(found, static_cast<int>(folder.Path().size())));

    SetEnvironmentVariableW(L"TMP", folder.Path(L"missing").c_str());
    for (int round = 0; round < 2; ++round) {
        CHECK(KelGetTempFolder(found, MAX_PATH));
        CHECK(CKelString(found) == L"C:\\_tw");
    }
    CHECK(RemoveDirectoryW(L"C:\\_tw"));
    SetEnvironmentVariableW(L"TMP", original);
}

TEST_CASE("a folder too long for a temporary file's name cannot be written, and gives way to the Windows drive's") {
    wchar_t original[MAX_PATH];
    GetTempPathW(MAX_PATH, original);
    const TempFolder base;
    // The system's temporary folder comes with a trailing backslash, which counts.
    const struct {
        size_t units;
        bool writable;
    } cases[] = {{245, true}, {246, false}, {252, false}, {258, false}};
    for (const auto& c : cases) {
        CAPTURE(c.units);
        const std::wstring folder = base.MakeFolderOfLength(c.units);
        CHECK(KelIsFolderWritable((folder + L"\\").c_str(), L"tw") == c.writable);
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        wchar_t found[MAX_PATH];
        CHECK(KelGetTempFolder(found, MAX_PATH));
        CHECK(std::wstring(found) == (c.writable ? folder : L"C:\\_tw"));
        CHECK(TempFolder::IsEmpty(folder));
    }
    CHECK(RemoveDirectoryW(L"C:\\_tw"));
    SetEnvironmentVariableW(L"TMP", original);
}

TEST_CASE("an option's value ends at its quote, at a blank or where the buffer is full") {
    const struct {
        const wchar_t* line;
        int size;
        const wchar_t* value;  // null: not found
        const wchar_t* rest;
    } cases[] = {
        {L"app /TEMP=\"a b\" /x", 20, L"a b", L" /x"},
        {L"app /temp=a b", 20, L"a", L" b"},
        {L"app /temp=\"open", 20, L"open", L""},
        {L"app /temp=", 20, L"", L""},
        {L"app /temp=abcdef", 4, L"abc", L"def"},
        {L"app /temp=\"abc\"!", 4, L"abc", L"!"},
        {L"app /temp", 20, nullptr, nullptr},
        {L"app /temporary=a", 20, nullptr, nullptr},
        {L"app /temp=a", 0, nullptr, nullptr},
        {L"/te", 20, nullptr, nullptr},
        {nullptr, 20, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        CAPTURE(c.line);
        wchar_t value[20];
        const wchar_t* start = nullptr;
        const wchar_t* end = nullptr;
        REQUIRE(KelGetOptionValue(c.line, L"/temp", value, c.size, &start, &end) == (c.value != nullptr));
        if (!c.value)
            continue;
        CHECK(CKelString(value) == c.value);
        CHECK(start - c.line == 4);
        CHECK(CKelString(end) == c.rest);
    }
}
