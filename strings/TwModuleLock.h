// Keeps the DLL in memory while it is in use, and lets it unload itself afterwards.
#pragma once

#include <windows.h>

#include "platform/seh-guard.h"

// The live locks of all kinds, plus one while an unload thread is pending.
extern volatile LONG g_nModuleLockCount;
// The references that the module holds on itself.
extern volatile LONG g_nLoadLibraryCount;

// Counts a lock. True when `load` was set and a reference was taken. `tag` names the holder in trace lines.
bool TwLockModuleInMemory(bool load, const void* tag);
// True when the last lock of all had a reference, or when `handOver` is set: the reference is kept, and the caller must
// start the unload thread.
[[nodiscard]] bool TwUnlockModule(bool locked, const void* tag, bool handOver = false);

// The unload thread gives the kept reference back once the calling thread has ended or has taken a new lock.
// When it cannot be started the module stays loaded.
void TwStartUnloadThread();
DWORD WINAPI UnloadThreadProc(void* record);
[[noreturn]] void TwFreeModuleAndExitThread();
// Cuts short the wait of the unload thread that the calling thread started, if there is one.
void TwKillModuleUnloadThread();

class CTwLockModule {
public:
    CTwLockModule(const CTwLockModule&) = delete;
    CTwLockModule& operator=(const CTwLockModule&) = delete;

    // Drops the lock, once. True when the caller must start the unload thread.
    [[nodiscard]] bool Unlock();
    // Has the reference go to the unload thread even while other locks are held, as when the host may close the DLL
    // before the calls that hold them have returned.
    void HandOverOnUnlock() { m_handOver = true; }

protected:
    CTwLockModule(bool load, const void* tag);
    ~CTwLockModule() = default;

private:
    bool m_locked = false;
    const void* m_tag;
    bool m_active = true;
    bool m_handOver = false;
};

class CTwModuleAutoLock : public CTwLockModule {
public:
    explicit CTwModuleAutoLock(bool load = false, const void* tag = nullptr) : CTwLockModule(load, tag) {}
    ~CTwModuleAutoLock();
};

// Gives the result of `body`, under a counting lock that goes also when the host's handler abandons the call.
auto TwWithModuleLock(const auto& body) {
    CTwModuleAutoLock lock;
    return RunWithCleanup(body, [&] { static_cast<void>(lock.Unlock()); });
}
