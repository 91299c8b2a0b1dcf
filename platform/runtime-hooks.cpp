// The hooks' state, and their ties to the C++ runtime that is linked into this module.
#include "platform/runtime-hooks.h"

#include <atomic>
#include <cstdlib>
#include <exception>

#include "platform/startup-order.h"

namespace {

// A function pointer for each thread. The compiler's thread_local would keep its index after the module has gone.
template <class Function>
class CThreadHook {
public:
    CThreadHook() : m_index(TlsAlloc()) {}
    CThreadHook(const CThreadHook&) = delete;
    CThreadHook& operator=(const CThreadHook&) = delete;
    ~CThreadHook() { TlsFree(m_index); }

    void Set(Function function) { TlsSetValue(m_index, reinterpret_cast<void*>(function)); }

    // Keeps the thread's last error, which belongs to the code that failed.
    Function Get() const {
        const DWORD lastError = GetLastError();
        void* const value = TlsGetValue(m_index);
        SetLastError(lastError);
        return reinterpret_cast<Function>(value);
    }

private:
    const DWORD m_index;
};

CThreadHook<SehTranslator> g_translator TW_STARTUP(RuntimeHooks);
CThreadHook<FatalErrorHandler> g_terminateHandler TW_STARTUP(RuntimeHooks);
std::atomic<FatalErrorHandler> g_pureCallHandler;
std::atomic<InvalidParameterHandler> g_invalidParameterHandler;

[[noreturn]] void EndProcessAfter(FatalErrorHandler handler) {
    if (handler)
        handler();
    abort();
}

}  // namespace

void SetSehTranslator(SehTranslator translator) {
    g_translator.Set(translator);
}

SehTranslator GetSehTranslator() {
    return g_translator.Get();
}

void SetTerminateHandler(FatalErrorHandler handler) {
    g_terminateHandler.Set(handler);
    std::set_terminate([] { EndProcessAfter(g_terminateHandler.Get()); });
}

void SetPureCallHandler(FatalErrorHandler handler) {
    g_pureCallHandler = handler;
}

void SetInvalidParameterHandler(InvalidParameterHandler handler) {
    g_invalidParameterHandler = handler;
}

void RaiseInvalidParameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file, unsigned line) {
    if (const InvalidParameterHandler handler = g_invalidParameterHandler)
        handler(expression, function, file, line, 0);
}

// The compiler puts this into the slot of every pure virtual function.
extern "C" void __cxa_pure_virtual() {
    EndProcessAfter(g_pureCallHandler);
}
