// The turns that keep two reports, and two users of dbghelp, apart.
#include "strings/crash/TwCrashTurn.h"

#include <string>

#include "portable/base/kel-base.h"
#include "tests/support/on-another-thread.h"
#include "tests/support/test.h"

namespace {

bool TakenElsewhere(CTwCrashTurn& turn) {
    bool taken = false;
    OnAnotherThread([&] {
        taken = turn.TryTake();
        if (taken)
            turn.Give();
    });
    return taken;
}

bool MayWaitAfterFaultAt(void* address) {
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = address;
    CONTEXT context = {};
    EXCEPTION_POINTERS pointers = {&record, &context};
    return TwMayWaitForCrashTurn(&pointers);
}

}  // namespace

TEST_CASE("a turn is one thread's at a time, and the thread that holds it takes it again") {
    CTwCrashTurn turn;
    REQUIRE(turn.TryTake());
    CHECK(turn.TryTake());
    turn.Give();
    CHECK_FALSE(TakenElsewhere(turn));
    turn.Give();
    CHECK(TakenElsewhere(turn));
}

TEST_CASE("a turn is given back however its work is left") {
    CTwCrashTurn turn;
    CHECK_FALSE(RunContained(
        [&] { TwRunInCrashTurn(turn, nullptr, [] { RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr); }); }));
    CHECK(TakenElsewhere(turn));
    CHECK_FALSE(RunContained([&] { TwRunInCrashTurn(turn, nullptr, [] { throw std::string("thrown"); }); }));
    CHECK(TakenElsewhere(turn));
}

TEST_CASE("a thread that finds the turn taken says so, and then waits for it") {
    struct Asker {
        CTwCrashTurn turn;
        const CKelHandle asked{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        std::string steps;
    } asker;
    const auto ask = [](void* argument) WINAPI -> DWORD {
        auto& asker = *static_cast<Asker*>(argument);
        TwRunInCrashTurn(
            asker.turn, nullptr, [&] { asker.steps += "works"; },
            [&] {
                asker.steps += "waits ";
                SetEvent(asker.asked);
            });
        return 0;
    };
    REQUIRE(asker.turn.TryTake());
    const CKelHandle thread(CreateThread(nullptr, 0, ask, &asker, 0, nullptr));
    WaitForSingleObject(asker.asked, INFINITE);
    asker.steps += "given ";
    asker.turn.Give();
    WaitForSingleObject(thread, INFINITE);
    CHECK(asker.steps == "waits given works");
}

TEST_CASE("a thread that may hold a lock of a report does not wait for another's turn") {
    using LockLoader = LONG WINAPI(ULONG flags, ULONG * state, ULONG_PTR * cookie);
    using UnlockLoader = LONG WINAPI(ULONG flags, ULONG_PTR cookie);
    const CKelModule ntdll(LoadLibraryW(L"ntdll.dll"));
    CHECK(TwMayWaitForCrashTurn(nullptr));
    CHECK(MayWaitAfterFaultAt(reinterpret_cast<void*>(&MayWaitAfterFaultAt)));
    CHECK_FALSE(MayWaitAfterFaultAt(reinterpret_cast<void*>(ntdll.GetProc<void()>("RtlAllocateHeap"))));

    ULONG_PTR cookie = 0;
    REQUIRE(ntdll.GetProc<LockLoader>("LdrLockLoaderLock")(0, nullptr, &cookie) == 0);
    CHECK_FALSE(TwMayWaitForCrashTurn(nullptr));
    ntdll.GetProc<UnlockLoader>("LdrUnlockLoaderLock")(0, cookie);
    CHECK(TwMayWaitForCrashTurn(nullptr));
}
