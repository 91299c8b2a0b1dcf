// Version resources and the shell.
#include "windows/KelFile.h"

#include "portable/base/kel-base.h"
#include "portable/text/kel-string-util.h"
#include "tests/support/built-file.h"
#include "tests/support/test-window.h"
#include "tests/support/test.h"

TEST_CASE("every reader gives the version that the resource compiler stored") {
    const std::wstring path = BuiltFile(L"sample-module.dll");
    const CKelModule module(LoadLibraryW(path.c_str()));
    DWORD high[3] = {};
    DWORD low[3] = {};
    CHECK(KelGetFileVersion(path.c_str(), high[0], low[0]));
    CHECK(KelGetFileVersionViaInfo(path.c_str(), high[1], low[1]));
    CHECK(KelGetModuleVersion(module, high[2], low[2]));
    for (int i = 0; i < 3; ++i) {
        CHECK(high[i] == 0x00010002);
        CHECK(low[i] == 0x00039C40);
    }

    CKelString name;
    CKelString product = L"stale";
    CKelString file;
    CHECK(KelGetVersionInfo(path.c_str(), nullptr, &name, &product, &file));
    CHECK(name + L'|' + product + L'|' + file == L"Sample||1.2 beta");

    DLLVERSIONINFO info{};
    CHECK(KelGetDllVersion(path.c_str(), &info) == 0x00070003);
    CHECK(info.dwBuildNumber == 1234);
}

TEST_CASE("a file without a version has none") {
    for (const wchar_t* name : {L"missing.dll", L"mozalloc.dll"}) {
        const std::wstring path = BuiltFile(name);
        DWORD high = 0;
        DWORD low = 0;
        CHECK_FALSE(KelGetFileVersion(path.c_str(), high, low));
        CHECK_FALSE(KelGetFileVersionViaInfo(path.c_str(), high, low));
        CHECK(KelGetDllVersion(path.c_str()) == 0);
    }
}

TEST_CASE("the shell gives an exit code only after a wait, and dispatches messages only when asked") {
    const struct {
        bool wait;
        bool pump;
        DWORD exitCode;
    } cases[] = {{false, false, 0xFFFFFFFF}, {true, false, 42}, {true, true, 42}};
    for (const auto& c : cases) {
        const TestWindow window;
        PostMessageW(window, WM_CLOSE, 0, 0);
        DWORD exitCode = 0;
        CKelString error;
        CHECK(
            KelShellEx(BuiltFile(L"exit-with.exe").c_str(), L"open", L"42", c.wait, nullptr, &exitCode, error, c.pump));
        CHECK(exitCode == c.exitCode);
        CHECK(!IsWindow(window) == c.pump);
    }

    CKelString error;
    CHECK_FALSE(KelShellExecuteVerb(BuiltFile(L"missing.exe").c_str(), L"open", error));
    CHECK(error == KelGetErrorText(ERROR_FILE_NOT_FOUND));
}

TEST_CASE("the pump leaves WM_QUIT for the host's own loop") {
    PostQuitMessage(5);
    CHECK_FALSE(KelPumpMessages());
    MSG message;
    CHECK(GetMessageW(&message, nullptr, 0, 0) == 0);
    CHECK(message.wParam == 5);
    CHECK(KelPumpMessages());
}
