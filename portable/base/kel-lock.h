// In-process locks and their scope guards. A thread may enter a lock that it already holds.
#pragma once

#include <windows.h>

#include <utility>

// The plain lock, for use between its construction and its destruction only.
class CKelLock {
public:
    CKelLock() { InitializeCriticalSection(&m_section); }
    CKelLock(const CKelLock&) = delete;
    CKelLock& operator=(const CKelLock&) = delete;
    ~CKelLock() { DeleteCriticalSection(&m_section); }

    void Enter() { EnterCriticalSection(&m_section); }
    // False, at once, when another thread holds the lock.
    bool TryEnter() { return TryEnterCriticalSection(&m_section); }
    void Leave() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

class CKelLockGuard {
public:
    explicit CKelLockGuard(CKelLock& lock) : m_lock(lock) { m_lock.Enter(); }
    CKelLockGuard(const CKelLockGuard&) = delete;
    CKelLockGuard& operator=(const CKelLockGuard&) = delete;
    ~CKelLockGuard() { Unlock(); }

    // Leaves the lock early. Further calls do nothing.
    void Unlock() {
        if (std::exchange(m_locked, false))
            m_lock.Leave();
    }

private:
    CKelLock& m_lock;
    bool m_locked = true;
};

// A lock for globals that are also reached before their constructor has run and after their destructor.
class CKelCriticalSection {
public:
    CKelCriticalSection() { m_initialised = true; }
    ~CKelCriticalSection() { m_initialised = false; }

    bool IsInitialised() const { return m_initialised; }

private:
    friend class CKelCriticalSectionLock;

    CKelLock m_lock;
    volatile bool m_initialised;  // volatile, or the compiler drops the destructor's store as dead
};

// Does nothing while the section is not initialised.
class CKelCriticalSectionLock {
public:
    explicit CKelCriticalSectionLock(CKelCriticalSection& section)
        : m_section(section), m_entered(section.IsInitialised()) {
        if (m_entered)
            m_section.m_lock.Enter();
    }
    CKelCriticalSectionLock(const CKelCriticalSectionLock&) = delete;
    CKelCriticalSectionLock& operator=(const CKelCriticalSectionLock&) = delete;
    ~CKelCriticalSectionLock() {
        if (m_entered && m_section.IsInitialised())
            m_section.m_lock.Leave();
    }

private:
    CKelCriticalSection& m_section;
    const bool m_entered;
};
