// The turns, and when a thread may wait for one.
#include "strings/crash/TwCrashTurn.h"

#include "platform/startup-order.h"
#include "portable/trace/kel-mini-trace.h"

CTwCrashTurn g_reportTurn TW_STARTUP(CrashTurns);
CTwCrashTurn g_dbghelpTurn TW_STARTUP(CrashTurns);

namespace {

// Where the process's environment block keeps its pointer to the loader's lock.
constexpr size_t kLoaderLockOffset = 0xA0;

// The system header's NtCurrentTeb trips this compiler's bounds warning.
const BYTE* ProcessEnvironment() {
    const BYTE* environment = nullptr;
    asm volatile("movl %%fs:0x30, %0" : "=r"(environment));
    return environment;
}

bool HoldsLoaderLock() {
    const auto* lock = *reinterpret_cast<const RTL_CRITICAL_SECTION* const*>(ProcessEnvironment() + kLoaderLockOffset);
    return lock && lock->OwningThread == ULongToHandle(GetCurrentThreadId());
}

// The heap's code and its lock live there, beside the loader's.
bool FailedInNtdll(const EXCEPTION_POINTERS* pointers) {
    MEMORY_BASIC_INFORMATION region;
    return pointers && VirtualQuery(pointers->ExceptionRecord->ExceptionAddress, &region, sizeof region) &&
           region.AllocationBase == GetModuleHandleW(L"ntdll.dll");
}

}  // namespace

bool TwMayWaitForCrashTurn(EXCEPTION_POINTERS* pointers) {
    if (!HoldsLoaderLock() && !FailedInNtdll(pointers))
        return true;
    KelMiniTrace(L"!BUSY\n", L"another thread reports, and this one may hold a lock that it needs\n");
    return false;
}
