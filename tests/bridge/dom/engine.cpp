// The class factory and the objects of the tests' engine.
#include "tests/bridge/dom/engine.h"

#include <ocidl.h>

#include "bridge/tw-engine-module.h"
#include "platform/com-object.h"
#include "tw-settings.h"

namespace {

Engine* g_engine;

class EngineObject : public CComObjectRoot, public IObjectWithSite {
public:
    STDMETHODIMP SetSite(IUnknown* site) override { return g_engine->onSetSite(site); }
    COM_NOT_IMPLEMENTED(GetSite, REFIID, void**)

protected:
    EngineObject() { ++g_engine->liveObjects; }
    ~EngineObject() { --g_engine->liveObjects; }

    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {ComPart<IObjectWithSite>(this)}); }
};

class Factory : public CComObjectRoot, public IClassFactory {
public:
    STDMETHODIMP CreateInstance(IUnknown*, REFIID id, void** object) override {
        return CKelComPtr(CComObject<EngineObject>::Create())->QueryInterface(id, object);
    }
    COM_NOT_IMPLEMENTED(LockServer, BOOL)

protected:
    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {ComPart<IClassFactory>(this)}); }
};

}  // namespace

Engine::Engine() {
    g_engine = this;
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    g_strEngineDllPath = program;
}

// dllexport would put the calling convention's decoration into the exported name.
asm(R"(.section .drectve
       .ascii " -export:DllGetClassObject=DllGetClassObject@12"
       .text)");

STDAPI DllGetClassObject(REFCLSID classId, REFIID id, void** factory) {
    if (classId == CLSID_TarnwickBrowserHelper && !g_engine->makesHelpers)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CKelComPtr(CComObject<Factory>::Create())->QueryInterface(id, factory);
}
