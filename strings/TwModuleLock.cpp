// A module cannot free its own last reference from its own code, so a thread does it on its way out.
#include "strings/TwModuleLock.h"

#include <tuple>

#include "portable/base/kel-base.h"
#include "portable/base/kel-osver.h"
#include "portable/base/kel-tls.h"
#include "portable/trace/kel-mini-trace.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

volatile LONG g_nModuleLockCount;
volatile LONG g_nLoadLibraryCount;

namespace {

constexpr char kStem[] = "TwModuleLock";
enum Site { kCannotFree = 60, kCannotDuplicateThread = 130, kCannotCreateThread = 150, kCannotResumeThread = 170 };

// In moveable local memory. It and its handles belong to the unload thread once that runs.
struct UnloadRecord {
    HANDLE waitThread;
    HANDLE currentThread;
    HANDLE abortEvent;
};

HMODULE OwnModule() {
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

void ReportFailure(const wchar_t* shortLine, const wchar_t* longLine, Site site) {
    KelMiniTrace(shortLine, longLine, GetLastError());
    KelExpect(false, kStem, site);
}

bool FillRecord(HLOCAL memory, const UnloadRecord& handles) {
    auto* record = static_cast<UnloadRecord*>(LocalLock(memory));
    if (!record)
        return false;
    *record = handles;
    LocalUnlock(memory);
    return true;
}

// Closes the record's handles and frees it.
bool AwaitRelease(HLOCAL handle) {
    const CKelLocalMem<> memory(handle);
    const auto* record = static_cast<const UnloadRecord*>(LocalLock(memory));
    if (!record) {
        KelMiniTrace(L"UTf0: rc=%x\n", L"UnloadThreadProc: cannot lock the record: %x\n", GetLastError());
        return false;
    }
    const CKelHandle self(record->waitThread);
    const CKelHandle releaser(record->currentThread);
    const CKelHandle abortEvent(record->abortEvent);
    LocalUnlock(memory);

    const HANDLE either[] = {releaser, abortEvent};
    const DWORD result = WaitForMultipleObjects(std::size(either), either, FALSE, INFINITE);
    KelMiniTrace(L"UTf1: rc=%x\n", L"UnloadThreadProc: the wait ended with %x\n", result);
    return result != WAIT_FAILED;
}

}  // namespace

bool TwLockModuleInMemory(bool load, const void* tag) {
    const LONG locks = InterlockedIncrement(&g_nModuleLockCount);
    const bool loaded = load && LoadLibraryW(g_strDllPath);
    if (loaded) {
        InterlockedIncrement(&g_nLoadLibraryCount);
    } else if (load) {
        KelMiniTrace(L"LL failed: %p, %x, %s!!!\n", L"TwLockModuleInMemory: %p: error %x loading %s\n", tag,
                     GetLastError(), g_strDllPath.GetString());
    }
    if (load || tag) {
        KelMiniTrace(L"%p LM: rc=%d L=%d LL=%d ML=%d\n", L"TwLockModuleInMemory: %p: %d, load %d, %d loads, %d locks\n",
                     tag, loaded, load, g_nLoadLibraryCount, locks);
    }
    return loaded;
}

bool TwUnlockModule(bool locked, const void* tag, bool handOver) {
    const LONG locks = InterlockedDecrement(&g_nModuleLockCount);
    if (!locked)
        return false;
    if (locks == 0 || handOver) {
        InterlockedIncrement(&g_nModuleLockCount);
        return true;
    }
    const LONG loads = InterlockedDecrement(&g_nLoadLibraryCount);
    const BOOL freed = FreeLibrary(OwnModule());
    KelExpect(freed, kStem, kCannotFree);
    KelMiniTrace(L"FL %p rc=%d LL=%d ML=%d\n", L"TwUnlockModule: %p: %d, %d loads, %d locks\n", tag, freed, loads,
                 locks);
    return false;
}

void TwStartUnloadThread() {
    // The reference that a pending one keeps may go now: the new one keeps another.
    TwKillModuleUnloadThread();
    const HANDLE process = GetCurrentProcess();
    CKelHandle releaser;
    if (!DuplicateHandle(process, GetCurrentThread(), process, &releaser, 0, FALSE, DUPLICATE_SAME_ACCESS) || !releaser)
        return ReportFailure(L"FSFdh: e=%x\n", L"TwStartUnloadThread: DuplicateHandle: %x\n", kCannotDuplicateThread);

    CKelLocalMem<> record(LocalAlloc(LHND, sizeof(UnloadRecord)));
    DWORD threadId = 0;
    CKelHandle thread(record ? CreateThread(nullptr, 0, UnloadThreadProc, record, CREATE_SUSPENDED, &threadId)
                             : nullptr);
    if (!thread)
        return ReportFailure(L"FSFct: e=%x\n", L"TwStartUnloadThread: CreateThread: %x\n", kCannotCreateThread);

    CKelHandle abortEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_kelTls.SetSlot(KelTlsSlot::UnloadAbortEvent, abortEvent);
    KelMiniTrace(L"FSF: htr=%x itr=%x ctr=%x\n", L"TwStartUnloadThread: thread %x, id %x, for %x\n", thread.Get(),
                 threadId, releaser.Get());
    if (!FillRecord(record, {thread, releaser, abortEvent}) || ResumeThread(thread) == MAXDWORD) {
        ReportFailure(L"FSFrt: e=%x\n", L"TwStartUnloadThread: ResumeThread: %x\n", kCannotResumeThread);
        return g_kelTls.SetSlot(KelTlsSlot::UnloadAbortEvent, nullptr);
    }
    std::ignore = std::tuple(record.Detach(), thread.Detach(), releaser.Detach(), abortEvent.Detach());
}

DWORD WINAPI UnloadThreadProc(void* record) {
    if (AwaitRelease(record))
        TwFreeModuleAndExitThread();
    return 0;
}

void TwFreeModuleAndExitThread() {
    InterlockedDecrement(&g_nLoadLibraryCount);
    InterlockedDecrement(&g_nModuleLockCount);
    FreeLibraryAndExitThread(OwnModule(), 0);
}

void TwKillModuleUnloadThread() {
    const HANDLE abortEvent = g_kelTls.GetSlot(KelTlsSlot::UnloadAbortEvent);
    if (!abortEvent)
        return;
    g_kelTls.SetSlot(KelTlsSlot::UnloadAbortEvent, nullptr);
    SetEvent(abortEvent);
    KelMiniTrace(L"KUT: ev=%x\n", L"TwKillModuleUnloadThread: event %x\n", abortEvent);
}

CTwLockModule::CTwLockModule(bool load, const void* tag) : m_tag(tag) {
    TwKillModuleUnloadThread();
    m_locked = TwLockModuleInMemory(load, tag);
}

bool CTwLockModule::Unlock() {
    return std::exchange(m_active, false) && TwUnlockModule(m_locked, m_tag, m_handOver);
}

CTwModuleAutoLock::~CTwModuleAutoLock() {
    try {
        if (Unlock())
            TwStartUnloadThread();
    } catch (CKelAssertException*) {
        // The thread's slots are missing, and the module stays loaded.
    }
}
