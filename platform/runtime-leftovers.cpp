// The compiler's static runtime is written for programs: it never closes the semaphores of its locks, nor frees its
// reserve for exceptions. A DLL that is loaded again and again would pile them up in its host.
#include <windows.h>

#include <atomic>

#include "platform/startup-order.h"

namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

constexpr unsigned kMostSemaphores = 16;

HANDLE g_semaphores[kMostSemaphores];
std::atomic<unsigned> g_semaphoreCount;

// The runtime's semaphores have no names.
HANDLE WINAPI CreateRecordedSemaphore(SECURITY_ATTRIBUTES* attributes, LONG initial, LONG maximum, const wchar_t*) {
    const HANDLE semaphore = CreateSemaphoreA(attributes, initial, maximum, nullptr);
    if (const unsigned index = g_semaphoreCount++; index < kMostSemaphores)
        g_semaphores[index] = semaphore;
    return semaphore;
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

// Takes the place of the module's import of CreateSemaphoreW, which only the runtime calls.
decltype(&CreateSemaphoreW) g_createSemaphore asm("__imp__CreateSemaphoreW@16") = CreateRecordedSemaphore;
