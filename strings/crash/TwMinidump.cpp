// The dump is dbghelp's work; it needs an exception to tell which thread and frame failed.
#include "strings/crash/TwMinidump.h"

#include <dbghelp.h>

#include "platform/seh-guard.h"
#include "portable/base/kel-base.h"
#include "portable/text/kel-string-util.h"
#include "strings/crash/TwCrashTurn.h"
#include "strings/crash/TwDumpStack.h"

namespace {

constexpr wchar_t kDbghelp[] = L"DBGHELP.DLL";

bool WriteDump(HANDLE file, EXCEPTION_POINTERS* pointers, CKelString& error) {
    const CKelModule dbghelp(LoadLibraryW(kDbghelp));
    if (!dbghelp)
        return KelFail(error, KelFormat(L"Cannot load %s: %s", kDbghelp, KelGetLastErrorText().GetString()));
    const auto writeDump = dbghelp.GetProc<decltype(MiniDumpWriteDump)>("MiniDumpWriteDump");
    if (!writeDump)
        return KelFail(error, L"Cannot retrieve address of MiniDumpWriteDump: " + KelGetLastErrorText());

    MINIDUMP_EXCEPTION_INFORMATION exception = {GetCurrentThreadId(), pointers, TRUE};
    bool written = false;
    const auto write = [&] {
        written =
            writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &exception, nullptr, nullptr) &&
            TwAddFailingStack(file, *pointers->ContextRecord);
    };
    if (!TwRunInCrashTurn(g_dbghelpTurn, pointers, write))
        return KelFail(error, L"Another thread is using DBGHELP.DLL");
    return written || KelFail(error, KelGetLastErrorText());
}

struct DumpRequest {
    HANDLE file;
    CKelString& error;
    bool written = false;
};

// A filter takes no argument of ours, so the request travels in a register of the faulting context.
void FaultWith(DumpRequest& request) {
    asm volatile("movl $0, 0" : : "a"(&request) : "memory");
}

int DumpTheFault(unsigned, EXCEPTION_POINTERS* pointers) {
    auto& request = *reinterpret_cast<DumpRequest*>(pointers->ContextRecord->Eax);
    RunContained([&] { request.written = WriteDump(request.file, pointers, request.error); });
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

bool TwWriteMinidumpFile(EXCEPTION_POINTERS* pointers, const CKelString& path, CKelString& error) {
    const CKelHandle file(
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return KelFail(error, KelFormat(L"Cannot create minidump file %s: %x", path.GetString(), GetLastError()));
    if (pointers)
        return WriteDump(file, pointers, error);

    DumpRequest request = {file, error};
    RunGuarded(DumpTheFault, [&] { FaultWith(request); });
    return request.written;
}
