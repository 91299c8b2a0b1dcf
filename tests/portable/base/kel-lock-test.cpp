// The in-process locks.
#include "portable/base/kel-lock.h"

#include <cstring>
#include <memory>

#include "tests/support/on-another-thread.h"
#include "tests/support/test.h"

namespace {

// Both kinds of lock begin with their critical section.
bool IsHeld(void* lock) {
    auto* section = static_cast<CRITICAL_SECTION*>(lock);
    bool entered = false;
    OnAnotherThread([&] {
        entered = TryEnterCriticalSection(section);
        if (entered)
            LeaveCriticalSection(section);
    });
    return !entered;
}

}  // namespace

TEST_CASE("a guard that was unlocked early does not leave the lock a second time") {
    CKelLock lock;
    CKelLockGuard outer(lock);
    {
        CKelLockGuard inner(lock);
        inner.Unlock();
    }
    CHECK(IsHeld(&lock));
    outer.Unlock();
    CHECK_FALSE(IsHeld(&lock));
}

TEST_CASE("a critical section locks during its life, and is left untouched before and after") {
    alignas(CKelCriticalSection) char storage[sizeof(CKelCriticalSection)] = {};
    auto* section = reinterpret_cast<CKelCriticalSection*>(storage);
    const auto lockingTouchesIt = [&] {
        const std::string before(storage, sizeof storage);
        const CKelCriticalSectionLock guard(*section);
        return before != std::string(storage, sizeof storage);
    };
    CHECK_FALSE(lockingTouchesIt());

    std::construct_at(section);
    {
        const CKelCriticalSectionLock guard(*section);
        CHECK(IsHeld(section));
    }
    CHECK_FALSE(IsHeld(section));

    std::destroy_at(section);
    CHECK_FALSE(lockingTouchesIt());
}
