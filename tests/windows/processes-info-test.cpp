// The lists of processes and modules, and the memory section.
#include "windows/ProcessesInfo.h"

#include <regex>

#include "portable/base/kel-osver.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/built-file.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

TEST_CASE("modules come before processes, in lower case, with a version where there is one") {
    const TempFolder folder;
    const std::wstring copy = folder.Path(L"Some Module.DLL");
    REQUIRE(CopyFileW(BuiltFile(L"sample-module.dll").c_str(), copy.c_str(), TRUE));
    const CKelModule module(LoadLibraryW(copy.c_str()));
    REQUIRE(KelInitModulePaths(nullptr));

    CKelString text = L"stale";
    TwGetProcessAndModuleList(text, false, false);
    const int processes = text.Find(L"\n*Processes*:\n");
    CHECK(text.Find(L"*Modules*:\n") == 0);
    CHECK(text.Left(processes + 1).Find(L"\nsome module.dll\n") > 0);
    CHECK(text.Find(L'\n' + g_strExeName + L'\n', processes) > 0);
    CHECK(text.Find(L"\n\n") == -1);
    CHECK(text.ReverseFind(L'\n') == text.GetLength() - 1);

    text = L"before|";
    TwAppendProcessesInfo(text);
    CHECK(text.Find(L"before|--- Processes Info ---------\r\nOur Module: Path=" + g_strExePath +
                    L" Ver=0.0.0.0\r\n*Modules*:\r\n") == 0);
    CHECK(text.Find(L"\r\nsome^module.dll:1.2.3.40000\r\n") > 0);
    CHECK(text.Find(L"\r\nmozalloc.dll\r\n") > 0);
}

TEST_CASE("a fault while listing gives the failure line in place of a crash") {
    CKelString text;
    TwGetProcessAndModuleList(text, false, false, reinterpret_cast<const wchar_t*>(16));
    CHECK(text == L"TwGetProcessAndModuleList: coredump!!!\r\n");
}

TEST_CASE("an object that was not initialised has no snapshot") {
    AssertRecorder asserts;
    CHECK(CKelProcessesInfo().ListProcesses({false, false, L"\n"}) == L"(no process snapshot)");
    CHECK(asserts.Take() == "ProcessesInfo:539!");
}

TEST_CASE("the memory section holds the load and three pairs of grouped numbers") {
    CKelString text;
    TwAppendMemoryInfo(text);
    const std::string pair = "There are [0-9,]+ free out of [0-9]+(,[0-9]{3})+ total bytes of ";
    CAPTURE(text);
    CHECK(std::regex_match(
        CKelStringA(text).GetString(),
        std::regex("--- Memory Info -{12}\r\n[0-9]+ percent of memory is in use\\.\r\n" + pair +
                   "physical memory\\.\r\n" + pair + "paging file\\.\r\n" + pair + "virtual memory\\.\r\n")));
}
