// The mutex that processes share.
#include "strings/TwLock.h"

#include "portable/text/kel-string.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/built-file.h"
#include "tests/support/security-text.h"
#include "tests/support/test.h"
#include "tw-settings.h"

namespace {

CKelString UniqueName() {
    return KelFormat(L"tw-lock-test-%u", GetCurrentProcessId());
}

CKelHandle StartHolder(const CKelString& name) {
    std::wstring line = L'"' + BuiltFile(L"hold-lock.exe") + L"\" " + name.GetString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    REQUIRE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    const CKelHandle thread(started.hThread);
    return CKelHandle(started.hProcess);
}

}  // namespace

TEST_CASE("a lock that another process holds cannot be taken until that process has died") {
    const CKelString name = UniqueName();
    const CKelHandle held(CreateEventW(nullptr, TRUE, FALSE, name + L" held"));
    const CKelHandle quit(CreateEventW(nullptr, TRUE, FALSE, name + L" quit"));
    const CKelHandle holder = StartHolder(name);
    const HANDLE outcomes[] = {held, holder};
    REQUIRE(WaitForMultipleObjects(2, outcomes, FALSE, INFINITE) == WAIT_OBJECT_0);

    CTwLock lock(false, name, nullptr, 1);
    CHECK_FALSE(lock.FellBack());
    CHECK_FALSE(lock.Lock(0));
    CHECK_FALSE(lock.Unlock());
    SetEvent(quit);
    CHECK(lock.Lock(INFINITE));
    CHECK(lock.Unlock());
}

TEST_CASE("a name that another kind of object has taken gives a private lock") {
    const CKelHandle squatter(CreateEventW(nullptr, TRUE, FALSE, UniqueName()));
    AssertRecorder asserts;
    CTwLock lock(true, UniqueName(), nullptr, -1);
    CHECK(asserts.Take() == "TwLock:87!");
    CHECK(lock.FellBack());
    CHECK(lock.IsValid());
    CHECK(lock.Unlock());
}

TEST_CASE("the product's two mutexes exist from start-up, free and labelled low") {
    for (const wchar_t* purpose : {L" Interprocess", L" Hook"}) {
        const CKelHandle mutex(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, CKelString(kMutexNameGuid) + purpose));
        REQUIRE(mutex.IsValid());
        CHECK(IntegrityLabelOf(mutex, SE_KERNEL_OBJECT) == SECURITY_MANDATORY_LOW_RID);
        CHECK_FALSE(ReleaseMutex(mutex));
    }
}
