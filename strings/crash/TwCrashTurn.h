// What no two threads may do at once while they report. dbghelp is for one thread at a time, and each dump that it
// writes suspends the process's other threads.
#pragma once

#include <windows.h>

#include <utility>

#include "platform/seh-guard.h"
#include "portable/base/kel-lock.h"

// A turn, for use between its construction and its destruction. A thread takes again a turn that it holds.
class CTwCrashTurn {
public:
    CTwCrashTurn() { m_ready = true; }
    ~CTwCrashTurn() { m_ready = false; }

    // False, at once, when another thread holds the turn. Outside the turn's life there is none to take.
    bool TryTake() { return !m_ready || m_lock.TryEnter(); }
    void Take() {
        if (m_ready)
            m_lock.Enter();
    }
    void Give() {
        if (m_ready)
            m_lock.Leave();
    }

private:
    CKelLock m_lock;
    volatile bool m_ready;  // volatile, or the compiler drops the destructor's store as dead
};

// A whole report, from its first log entry to its upload.
extern CTwCrashTurn g_reportTurn;
// Each use of dbghelp: a dump, or the walk of a failing stack.
extern CTwCrashTurn g_dbghelpTurn;

// Whether the calling thread may wait for a turn that another thread holds. It may not where it may hold a lock that
// the other needs: the loader's, or, when `pointers` place its fault in the system's own ntdll, the heap's.
// `pointers` may be null. The mini-trace records a refusal.
bool TwMayWaitForCrashTurn(EXCEPTION_POINTERS* pointers);

// Runs `body` in `turn`, and gives the turn back however `body` is left. When another thread holds the turn,
// `beforeWait` runs and the thread waits for it; or, where it may not wait, neither runs and the result is false.
template <class Body, class BeforeWait>
bool TwRunInCrashTurn(CTwCrashTurn& turn, EXCEPTION_POINTERS* pointers, const Body& body,
                      const BeforeWait& beforeWait) {
    if (!turn.TryTake()) {
        if (!TwMayWaitForCrashTurn(pointers))
            return false;
        beforeWait();
        turn.Take();
    }
    struct Held {
        ~Held() { GiveBack(); }
        void GiveBack() {
            if (std::exchange(held, false))
                turn.Give();
        }

        CTwCrashTurn& turn;
        bool held = true;
    } held = {turn};
    return RunWithCleanup(
        [&] {
            body();
            return true;
        },
        [&] { held.GiveBack(); });
}

template <class Body>
bool TwRunInCrashTurn(CTwCrashTurn& turn, EXCEPTION_POINTERS* pointers, const Body& body) {
    return TwRunInCrashTurn(turn, pointers, body, [] {});
}
