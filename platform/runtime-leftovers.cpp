// The compiler's static runtime is written for programs: it never closes the semaphores of its locks, nor frees its
// reserve for exceptions. A DLL that is loaded again and again would pile them up in its host. It also gives the
// module's unwind tables to the shared runtime if anyone has loaded that, and its own unwinder then finds none.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/startup-order.h"

namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

constexpr unsigned kMostSemaphores = 16;
constexpr char kSharedRuntime[] = "libgcc_s_dw2-1.dll";

HANDLE g_semaphores[kMostSemaphores];
std::atomic<unsigned> g_semaphoreCount;

// The runtime's semaphores have no names.
HANDLE WINAPI CreateRecordedSemaphore(SECURITY_ATTRIBUTES* attributes, LONG initial, LONG maximum, const wchar_t*) {
    const HANDLE semaphore = CreateSemaphoreA(attributes, initial, maximum, nullptr);
    if (const unsigned index = g_semaphoreCount++; index < kMostSemaphores)
        g_semaphores[index] = semaphore;
    return semaphore;
}

HMODULE WINAPI FindAnyButSharedRuntime(const char* name) {
    HMODULE module = nullptr;
    if (!name || std::strcmp(name, kSharedRuntime) != 0)
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, name, &module);
    return module;
}

// The runtime still takes its locks after this, but touches a semaphore only when two threads meet at one.
struct CLeftovers {
    ~CLeftovers() {
        __gnu_cxx::__freeres();
        for (const HANDLE semaphore : g_semaphores) {
            if (semaphore)
                CloseHandle(semaphore);
        }
    }
} g_leftovers TW_STARTUP(RuntimeLeftovers);

}  // namespace

// These take the place of two of the module's imports, which only the runtime calls.
decltype(&CreateSemaphoreW) g_createSemaphore asm("__imp__CreateSemaphoreW@16") = CreateRecordedSemaphore;
decltype(&GetModuleHandleA) g_getModuleHandle asm("__imp__GetModuleHandleA@4") = FindAnyButSharedRuntime;
