// Takes the named lock, sets the event "<name> held", and ends without unlocking once "<name> quit" is set.
#include <windows.h>

#include "portable/text/kel-string.h"
#include "strings/TwLock.h"

int main(int argc, char** argv) {
    const CKelString name(argc > 1 ? argv[1] : "");
    CTwLock lock(false, name, nullptr, 1);
    if (lock.FellBack() || !lock.Lock(0))
        return 1;
    const CKelHandle held(OpenEventW(EVENT_MODIFY_STATE, FALSE, name + L" held"));
    const CKelHandle quit(OpenEventW(SYNCHRONIZE, FALSE, name + L" quit"));
    constexpr DWORD kPatienceMs = 120'000;
    return SetEvent(held) && WaitForSingleObject(quit, kPatienceMs) == WAIT_OBJECT_0 ? 0 : 1;
}
