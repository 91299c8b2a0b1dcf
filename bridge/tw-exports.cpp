// The DLL's entry, and the guard around its exports.
#include "bridge/tw-exports.h"

#include <tuple>

#include "bridge/tw-addon.h"
#include "bridge/tw-firefox-ctypes.h"
#include "bridge/tw-firefox-proxy.h"
#include "platform/seh-guard.h"
#include "portable/base/kel-base.h"
#include "portable/base/kel-osver.h"
#include "portable/trace/kel-assert.h"
#include "strings/crash/TwCrashHooks.h"

namespace {

// A fatal assertion gives `failure`. A structured exception is reported and goes on to the host's own handlers.
// The thread's last error stays the host's, so that a failure that the call got over, such as memory that ran out,
// is not taken later for the host's or for that of a call that fails after it. So it does when a handler of the host
// takes the structured exception and abandons the call, with the report's own errors.
template <class Result>
Result RunExport(Result failure, const auto& body) noexcept {
    const CKelKeepLastError keep;
    Result result = failure;
    try {
        RunWithCleanup([&] { return RunGuarded(SEHExceptionFilter, [&] { result = body(); }); },
                       [&] { keep.GiveBack(); });
    } catch (CKelAssertException*) {
        // The assertion hook has reported it.
    } catch (...) {
        // No other exception can unwind through the host's frames either.
        RunContained([] { TwUnhandledExceptionFilter(); });
    }
    return result;
}

}  // namespace

bool __cdecl tw(int argc, Value* argv, Value* result) {
    return RunExport(false, [&] { return TwDispatchCtypesCommand(argc, argv, result); });
}

HRESULT __stdcall TW_AttachByHook2W(const wchar_t* path, DWORD, DWORD) {
    return RunExport(E_ABORT, [&] { return TwAttachAddon(path); });
}

HRESULT __stdcall TW_DetachByHook() {
    return RunExport(E_FAIL, TwDetachAddon);
}

// The COM layer has no module object, so there is nothing to start or to tear down for it. When the process ends with
// a proxy left, the engine has had its detach already, and OLE must not be touched under the loader's lock: the proxy
// is left as it is.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* processIsEnding) {
    RunContained([&] {
        if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH)
            TwInitCrashHandling(reason == DLL_PROCESS_ATTACH);
        if (reason == DLL_PROCESS_ATTACH)
            KelInitModulePaths(instance);
        if (reason == DLL_PROCESS_DETACH && processIsEnding)
            std::ignore = g_pProxy.Detach();
    });
    return TRUE;
}
