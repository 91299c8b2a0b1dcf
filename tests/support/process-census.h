// Counts what a guest may leave behind in its host.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include <set>

inline std::set<DWORD> ThreadIds() {
    std::set<DWORD> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread = {};
    thread.dwSize = sizeof(thread);
    for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
        if (thread.th32OwnerProcessID == GetCurrentProcessId())
            ids.insert(thread.th32ThreadID);
    }
    CloseHandle(snapshot);
    return ids;
}

// Wine keeps no count, so each value is tried. The system hands out the lowest that is free.
inline int OpenHandles() {
    constexpr ULONG kHighestTried = 0x4000;
    int count = 0;
    DWORD flags = 0;
    for (ULONG value = 4; value < kHighestTried; value += 4)
        count += GetHandleInformation(ULongToHandle(value), &flags) != FALSE;
    return count;
}

inline DWORD NextTlsIndex() {
    const DWORD index = TlsAlloc();
    TlsFree(index);
    return index;
}
