// Runs work on a new thread and waits for it. Checks belong on the test's own thread.
#pragma once

#include <windows.h>

#include <functional>

#include "portable/base/kel-base.h"
#include "tests/support/test.h"

inline void OnAnotherThread(std::function<void()> work) {
    const auto run = [](void* argument) WINAPI -> DWORD {
        (*static_cast<std::function<void()>*>(argument))();
        return 0;
    };
    const CKelHandle thread(CreateThread(nullptr, 0, run, &work, 0, nullptr));
    REQUIRE(WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0);
}
