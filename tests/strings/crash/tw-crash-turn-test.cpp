// The turns that keep two reports, and two users of dbghelp, apart.
#include "strings/crash/TwCrashTurn.h"

#include <string>

#include "portable/base/kel-base.h"
#include "strings/crash/TwMinidump.h"
#include "strings/crash/TwStackTest.h"
#include "tests/support/on-another-thread.h"
#include "tests/support/temp-folder.h"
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

void* InNtdll() {
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlAllocateHeap"));
}

// Another thread holds `turn` for the life of this object.
class HeldElsewhere {
public:
    explicit HeldElsewhere(CTwCrashTurn& turn) : m_turn(turn) {
        const auto hold = [](void* argument) WINAPI -> DWORD {
            auto& held = *static_cast<HeldElsewhere*>(argument);
            held.m_turn.Take();
            SetEvent(held.m_taken);
            WaitForSingleObject(held.m_done, INFINITE);
            held.m_turn.Give();
            return 0;
        };
        m_thread.Attach(CreateThread(nullptr, 0, hold, this, 0, nullptr));
        WaitForSingleObject(m_taken, INFINITE);
    }
    ~HeldElsewhere() {
        SetEvent(m_done);
        WaitForSingleObject(m_thread, INFINITE);
    }

private:
    CTwCrashTurn& m_turn;
    const CKelHandle m_taken{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    const CKelHandle m_done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CKelHandle m_thread;
};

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
    CHECK_FALSE(MayWaitAfterFaultAt(InNtdll()));

    ULONG_PTR cookie = 0;
    REQUIRE(ntdll.GetProc<LockLoader>("LdrLockLoaderLock")(0, nullptr, &cookie) == 0);
    CHECK_FALSE(TwMayWaitForCrashTurn(nullptr));
    ntdll.GetProc<UnlockLoader>("LdrUnlockLoaderLock")(0, cookie);
    CHECK(TwMayWaitForCrashTurn(nullptr));
}

TEST_CASE(
    "a failure in ntdll while another thread walks a stack counts as foreign, and not as one whose stack is lost") {
    // A stack that cannot be walked counts as ours, and would have its report.
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = 0xE0000001;
    record.ExceptionAddress = InNtdll();
    CONTEXT context = {};
    RtlCaptureContext(&context);
    EXCEPTION_POINTERS pointers = {&record, &context};
    const HeldElsewhere walk(g_dbghelpTurn);
    bool found = true;
    CHECK(TwIsOwnModuleOnStack(&pointers, found));
    CHECK_FALSE(found);
}

TEST_CASE("a dump waits for its turn at dbghelp, and one that may not wait is none") {
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = InNtdll();
    CONTEXT context = {};
    RtlCaptureContext(&context);
    EXCEPTION_POINTERS pointers = {&record, &context};
    const TempFolder folder;
    const CKelString path = folder.Path(L"dump.dmp").c_str();
    CKelString error;
    {
        const HeldElsewhere walk(g_dbghelpTurn);
        CHECK_FALSE(TwWriteMinidumpFile(&pointers, path, error));
        CHECK(error == L"Another thread is using DBGHELP.DLL");
        CHECK(folder.Read(L"dump.dmp").empty());
    }
    CHECK(TwWriteMinidumpFile(&pointers, path, error));
    CHECK(folder.Read(L"dump.dmp").starts_with("MDMP"));
}
