// A mutex that the product's processes share by name.
#pragma once

#include <windows.h>

#include "portable/base/kel-base.h"

class CTwLock {
public:
    // Opens the mutex when it exists. When the name cannot be had, the lock is private to this process.
    // `name` and `attributes` may be null; a negative `id` is a fatal assertion.
    CTwLock(bool initialOwner, const wchar_t* name, SECURITY_ATTRIBUTES* attributes, int id);
    virtual ~CTwLock() = default;

    // Also true for a mutex that its owner abandoned, and for a lock that has no mutex at all.
    [[nodiscard]] virtual bool Lock(DWORD timeoutMs);
    virtual bool Unlock();
    virtual bool IsValid() const { return m_mutex.IsValid(); }

    int GetId() const { return m_id; }
    bool FellBack() const { return m_fellBack; }

private:
    int m_id;
    CKelHandle m_mutex;
    bool m_fellBack = false;
};

// This module never takes them: they keep the product's two mutexes in existence while it is loaded.
extern CTwLock g_lockInterprocess;
extern CTwLock g_lockHook;
