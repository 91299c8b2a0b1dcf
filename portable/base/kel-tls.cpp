// Per-thread slots on one TLS index.
#include "portable/base/kel-tls.h"

#include "platform/startup-order.h"
#include "portable/trace/kel-assert.h"

namespace {

constexpr const char* kStem = kKelTlsStem;

enum Site {
    kCannotAllocateIndex = 17,
    kDestroyedWithoutIndex = 24,
    kCannotFreeIndex = 26,
    kCannotAllocateBlock = 35,
    kCannotStoreBlock = 37,
    kCannotFreeBlock = 47,
    kCannotClearBlock = 49,
    kGetWithoutIndex = 53,
    kGetTlsError = 55,
    kGetWithoutBlock = 60,
    kSetWithoutIndex = 75,
    kSetTlsError = 77,
    kSetWithoutBlock = 82,
};

}  // namespace

struct CKelTls::AccessSites {
    Site noIndex;
    Site tlsError;
    Site noBlock;
};

int32_t g_nKelTlsIndex = 0;
CKelTls g_kelTls TW_STARTUP(Tls)(kKelTlsSlotCount);

CKelTls::CKelTls(int32_t slotCount) : m_index(TlsAlloc()), m_slotCount(slotCount) {
    g_nKelTlsIndex = static_cast<int32_t>(m_index);
    if (KelRequire(m_index != TLS_OUT_OF_INDEXES, kStem, kCannotAllocateIndex))
        GetBlock();
}

CKelTls::~CKelTls() {
    try {
        if (KelRequire(m_index != TLS_OUT_OF_INDEXES, kStem, kDestroyedWithoutIndex)) {
            FreeBlock();
            KelRequire(TlsFree(m_index), kStem, kCannotFreeIndex);
        }
    } catch (CKelAssertException*) {
        // It has been reported, and must not leave a destructor.
    }
    m_index = TLS_OUT_OF_INDEXES;
}

void* CKelTls::GetSlot(KelTlsSlot slot) {
    void** block = GetCheckedBlock({kGetWithoutIndex, kGetTlsError, kGetWithoutBlock});
    return block ? block[static_cast<int32_t>(slot)] : nullptr;
}

void CKelTls::SetSlot(KelTlsSlot slot, void* value) {
    if (void** block = GetCheckedBlock({kSetWithoutIndex, kSetTlsError, kSetWithoutBlock}))
        block[static_cast<int32_t>(slot)] = value;
}

void** CKelTls::GetBlock() {
    if (void* existing = TlsGetValue(m_index))
        return static_cast<void**>(existing);
    void* block = GlobalAlloc(GMEM_ZEROINIT, m_slotCount * sizeof(void*));
    if (!KelRequire(block != nullptr, kStem, kCannotAllocateBlock))
        return nullptr;
    if (!KelExpect(TlsSetValue(m_index, block), kStem, kCannotStoreBlock)) {
        GlobalFree(block);
        return nullptr;
    }
    return static_cast<void**>(block);
}

void CKelTls::FreeBlock() {
    void* block = TlsGetValue(m_index);
    if (!block)
        return;
    // Forgotten first, because the hook that hears of a failure reads the slots.
    KelExpect(TlsSetValue(m_index, nullptr), kStem, kCannotClearBlock);
    KelRequire(GlobalFree(block) == nullptr, kStem, kCannotFreeBlock);
}

void** CKelTls::GetCheckedBlock(const AccessSites& sites) {
    if (!KelRequire(m_index != TLS_OUT_OF_INDEXES, kStem, sites.noIndex))
        return nullptr;
    void** block = static_cast<void**>(TlsGetValue(m_index));
    KelExpect(GetLastError() == ERROR_SUCCESS, kStem, sites.tlsError);
    if (!block)
        block = GetBlock();
    KelExpect(block != nullptr, kStem, sites.noBlock);
    return block;
}
