// A guard for structured exceptions, in place of the __try and __except that this compiler lacks.
#pragma once

#include <windows.h>

// Runs while the faulting frames still stand. Returns EXCEPTION_CONTINUE_SEARCH to decline the exception or
// EXCEPTION_EXECUTE_HANDLER to handle it, and must not throw.
using SehFilter = int (*)(unsigned code, EXCEPTION_POINTERS* pointers);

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
