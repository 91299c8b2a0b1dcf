// A mutex that the product's processes share by name.
#include "strings/TwLock.h"

#include "platform/startup-order.h"
#include "portable/text/kel-string.h"
#include "tw-settings.h"
#include "windows/KelSecurity.h"

namespace {

constexpr char kStem[] = "TwLock";
enum Site { kNegativeId = 87 };

enum LockId { kInterprocessLockId = 2, kHookLockId = 3 };

CTwLock MakeProductLock(const wchar_t* purpose, LockId id) {
    const CKelSharedObjectAttributes attributes;
    return {false, CKelString(kMutexNameGuid) + L' ' + purpose, attributes.Get(), id};
}

}  // namespace

CTwLock g_lockInterprocess TW_STARTUP(InterprocessLock) = MakeProductLock(L"Interprocess", kInterprocessLockId);
CTwLock g_lockHook TW_STARTUP(HookLock) = MakeProductLock(L"Hook", kHookLockId);

CTwLock::CTwLock(bool initialOwner, const wchar_t* name, SECURITY_ATTRIBUTES* attributes, int id)
    : m_id(id), m_mutex(CreateMutexW(attributes, initialOwner, name)) {
    if (!m_mutex && name) {
        m_fellBack = true;
        m_mutex.Attach(CreateMutexW(attributes, initialOwner, nullptr));
    }
    if (m_mutex)
        KelSetLowIntegrityOnHandle(SE_KERNEL_OBJECT, m_mutex, nullptr);
    KelRequire(id >= 0, kStem, kNegativeId);
}

bool CTwLock::Lock(DWORD timeoutMs) {
    if (!m_mutex)
        return true;
    const DWORD result = WaitForSingleObject(m_mutex, timeoutMs);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

bool CTwLock::Unlock() {
    return ReleaseMutex(m_mutex);
}
