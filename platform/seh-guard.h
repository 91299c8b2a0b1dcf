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

// A call of the caller's function object, which must outlive it.
class ErasedCall {
public:
    template <class Function>
    explicit ErasedCall(const Function* function)
        : m_function(function), m_invoke([](const void* erased) { (*static_cast<const Function*>(erased))(); }) {}

    void operator()() const { m_invoke(m_function); }

private:
    const void* m_function;
    void (*m_invoke)(const void*);
};

bool RunGuarded(SehFilter filter, ErasedCall body);
void RunWithCleanup(ErasedCall body, ErasedCall cleanup);

}  // namespace detail

// Runs `body` and returns true, or false when `filter` handled a structured exception inside it. Handling abandons
// the frames in between without running their destructors. A C++ exception passes through unseen.
template <class Body>
bool RunGuarded(SehFilter filter, const Body& body) {
    return detail::RunGuarded(filter, detail::ErasedCall(&body));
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

// Gives the result of `body`. When a handler further out takes a structured exception from inside it, no destructor
// runs on the way there, and `cleanup` does in their place. It must not throw.
template <class Body, class Cleanup>
auto RunWithCleanup(const Body& body, const Cleanup& cleanup) {
    decltype(body()) result{};
    const auto run = [&] { result = body(); };
    detail::RunWithCleanup(detail::ErasedCall(&run), detail::ErasedCall(&cleanup));
    return result;
}

// Gives the result of `body(bool first)`, and counts it in a counter that threads share until it is left in any way.
template <class Body>
auto RunCounted(volatile LONG& counter, const Body& body) {
    struct Count {
        ~Count() { GiveBack(); }
        void GiveBack() const { InterlockedDecrement(&counter); }

        volatile LONG& counter;
    };
    const bool first = InterlockedIncrement(&counter) == 1;
    const Count count = {counter};
    return RunWithCleanup([&] { return body(first); }, [&] { count.GiveBack(); });
}
