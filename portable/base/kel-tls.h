// Pointer-sized slots of which every thread has its own set.
#pragma once

#include <windows.h>

#include <cstdint>

enum class KelTlsSlot : int32_t {
    CrashReportingDisabled = 7,  // non-null switches crash reports off for the thread
    UnloadAbortEvent = 8,        // the event that tells the pending unload thread to go on
    LastReportedCode = 14,       // the code of the exception that was reported last,
    LastReportedAddress = 15,    // the address of its instruction,
    LastReportedOperand = 16,    // and the address that it touched
    EarlyInputFilter = 17,       // the filter that the thread's message hook works for
    ReportInProgress = 18,       // non-null while the thread is inside a crash report
    LastSeenException = 19,      // the exception pointers that the hooks saw last
    LastReportedException = 20,  // the exception pointers that were reported last
};

inline constexpr int32_t kKelTlsSlotCount = 21;
inline constexpr char kKelTlsStem[] = "kel-tls";

// A thread gets its block of slots on first use and keeps it: only the destroying thread's block is ever freed.
class CKelTls {
public:
    explicit CKelTls(int32_t slotCount);
    CKelTls(const CKelTls&) = delete;
    CKelTls& operator=(const CKelTls&) = delete;
    ~CKelTls();

    // Null for a slot that this thread never set. `slot` must be below the slot count.
    void* GetSlot(KelTlsSlot slot);
    void SetSlot(KelTlsSlot slot, void* value);

    // The calling thread's slots; null when they cannot be made.
    void** GetBlock();
    void FreeBlock();

private:
    struct AccessSites;
    void** GetCheckedBlock(const AccessSites& sites);

    volatile DWORD m_index;  // volatile, so that a use after the destructor finds no index
    int32_t m_slotCount;
};

extern CKelTls g_kelTls;

// The index of the latest CKelTls, for the crash report.
extern int32_t g_nKelTlsIndex;
