// A guard for structured exceptions, in place of the __try and __except that this compiler lacks.
#pragma once

#include <windows.h>

// Runs on the failing thread while the faulting frames still stand; after a stack overflow, on a fresh stack.
// Returns EXCEPTION_EXECUTE_HANDLER to handle the exception, or EXCEPTION_CONTINUE_SEARCH to decline it, which shows
// it to the thread's translator and then to the handlers further out. It must not throw.
using SehFilter = int (*)(unsigned code, EXCEPTION_POINTERS* pointers);

inline int HandleEveryException(unsigned, EXCEPTION_POINTERS*) {
    return EXCEPTION_EXECUTE_HANDLER;
}

namespace detail {
bool RunGuarded(SehFilter filter, void (*invoke)(const void*), const void* body);
}

// Runs `body` and returns true, or false when `filter` handled a structured exception inside it. Handling abandons
// the frames in between without running their destructors. A C++ exception passes through unseen.
template <class Body>
bool RunGuarded(SehFilter filter, const Body& body) {
    const auto invoke = [](const void* erased) { (*static_cast<const Body*>(erased))(); };
    return detail::RunGuarded(filter, invoke, &body);
}

// Runs `body` so that no exception of either kind leaves it. False when one ended it.
template <class Body>
bool RunContained(const Body& body) noexcept {
    try {
        return RunGuarded(HandleEveryException, body);
    } catch (...) {
        return false;
    }
}
