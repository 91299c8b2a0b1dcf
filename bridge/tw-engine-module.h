// Finds and loads the engine's DLL, and keeps it loaded while its code may be on the stack.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include "platform/seh-guard.h"
#include "portable/base/kel-base.h"
#include "portable/text/kel-string.h"

// As the first successful "Initialize" found it; every later load uses it.
extern CKelString g_strEngineDllPath;

// Tries `path` (against `baseFolder` when it is relative), that folder and the two above it, then the registry.
[[nodiscard]] bool TwFindEngineDll(const CKelString& path, const CKelString& baseFolder, CKelString& found);

// One load of the engine, with the anchor object that the engine expects for each.
class CTwEngineModule {
public:
    CTwEngineModule() = default;
    CTwEngineModule(const CTwEngineModule&) = delete;
    CTwEngineModule& operator=(const CTwEngineModule&) = delete;
    ~CTwEngineModule() { Free(); }

    // Frees an earlier load first. The holder is empty after a failure.
    [[nodiscard]] bool Load(const CKelString& path);
    // The engine stays mapped until the outermost command ends, so objects that a caller still holds stay callable.
    void Free();

    // A failure leaves the load as it was and `object` empty. A load that was freed meanwhile is a failure.
    template <class Interface>
    [[nodiscard]] bool CreateObject(REFCLSID classId, CKelComPtr<Interface>& object) {
        object.Attach(static_cast<Interface*>(CreateRaw(classId, __uuidof(Interface))));
        return object.Get() != nullptr;
    }

private:
    void* CreateRaw(REFCLSID classId, REFIID interfaceId);

    CKelModule m_module;
    CKelComPtr<IUnknown> m_anchor;
};

// The commands, script calls and calls into the engine that are running. The engine's code may be on the stack under
// each.
extern volatile LONG g_nEngineUses;
// The releases of the engine's objects and loads that are running. No load may begin meanwhile.
extern volatile LONG g_nEngineReleases;

// The last load of the engine is really freed only when one of these goes, and only if nothing uses the engine then.
// That is never during the unwinding of a structured exception, whose handler may still need the engine's code.
class CTwEngineUnloader {
public:
    ~CTwEngineUnloader();
};

// Gives the result of a call into the engine or a script, whoever made it. The engine stays mapped until it returns,
// and is freed no earlier than at the end of a command.
auto TwCallEngine(const auto& call) {
    return RunCounted(g_nEngineUses, [&](bool) { return call(); });
}

// Gives the result of a command, which leaves the engine mapped until it has returned.
auto TwWithEngineInUse(const auto& command) {
    const CTwEngineUnloader unloader;
    return TwCallEngine(command);
}

// Gives the result of `release`, which lets objects or loads of the engine go.
auto TwReleaseEngine(const auto& release) {
    return RunCounted(g_nEngineReleases, [&](bool) { return TwCallEngine(release); });
}
