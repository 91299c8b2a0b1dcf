// The add-on's comings and goings in XPCOM.
#include "bridge/tw-addon.h"

#include <span>

#include "platform/xpcom.h"
#include "portable/base/kel-base.h"
#include "portable/file/kel-path.h"
#include "portable/text/kel-string-util.h"
#include "strings/TwModuleLock.h"
#include "tw-settings.h"

namespace {

volatile LONG g_nHookCallCount;

// The first answer that `query(id, out)` gives for one of the interface's ids, or null.
template <class Interface>
CKelComPtr<Interface> FirstAnswer(std::span<const IID> ids, const auto& query) {
    for (const IID& id : ids) {
        CKelComPtr<Interface> object;
        if (SUCCEEDED(query(id, object.PutVoid())) && object)
            return object;
    }
    return {};
}

template <class Interface>
CKelComPtr<Interface> QueryAs(nsISupports& source, std::span<const IID> ids) {
    return FirstAnswer<Interface>(ids, [&](REFIID id, void** object) { return source.QueryInterface(id, object); });
}

template <class Interface>
CKelComPtr<Interface> GetService(const char* contract, std::span<const IID> ids) {
    CKelComPtr<nsIServiceManager> services;
    if (FAILED(NS_GetServiceManager(services.Put())) || !services)
        return {};
    return FirstAnswer<Interface>(
        ids, [&](REFIID id, void** object) { return services->GetServiceByContractID(contract, id, object); });
}

bool GetRegistrar(CKelComPtr<nsIComponentRegistrar>& registrar) {
    return SUCCEEDED(NS_GetComponentRegistrar(registrar.Put())) && registrar;
}

bool OpenManifest(const wchar_t* path, CKelComPtr<nsIFile>& manifest) {
    CKelString folder;
    CKelString name;
    KelSplitPath(path, folder, name);
    const CKelString manifestPath = KelPathCombine(folder, L"Firefox\\js.manifest");
    const CXpcomString text(manifestPath, manifestPath.GetLength());
    XpcomBool exists = false;
    return text.Get() && SUCCEEDED(NS_NewLocalFile(text.Get(), true, manifest.Put())) && manifest &&
           SUCCEEDED(manifest->Exists(&exists)) && exists;
}

// Creating the component is what starts the add-on's scripts.
bool StartComponent() {
    CKelComPtr<nsIComponentManager> components;
    CKelComPtr<nsISupports> component;
    return SUCCEEDED(NS_GetComponentManager(components.Put())) && components &&
           SUCCEEDED(
               components->CreateInstance(CID_TarnwickAddon, nullptr, __uuidof(nsISupports), component.PutVoid()));
}

HRESULT Attach(const wchar_t* path) {
    CKelComPtr<nsIComponentRegistrar> registrar;
    if (!GetRegistrar(registrar))
        return E_FAIL;
    XpcomBool registered = false;
    if (FAILED(registrar->IsCIDRegistered(CID_TarnwickAddon, &registered)) || registered)
        return S_OK;

    CKelComPtr<nsIFile> manifest;
    if (!OpenManifest(path, manifest))
        return E_ABORT;
    if (const auto runtime = GetService<nsIXULRuntime>("@mozilla.org/xre/app-info;1", kXulRuntimeIds))
        runtime->InvalidateCachesOnRestart();
    if (FAILED(registrar->AutoRegister(manifest)) || !StartComponent())
        return E_ABORT;
    TwUnregisterAddonFactory(*registrar);
    return S_OK;
}

HRESULT Detach() {
    if (const auto observers = GetService<nsIObserverService>("@mozilla.org/observer-service;1", kObserverServiceIds))
        observers->NotifyObservers(nullptr, "tarnwick-detach", nullptr);
    if (CKelComPtr<nsIComponentRegistrar> registrar; GetRegistrar(registrar))
        TwUnregisterAddonFactory(*registrar);
    return S_OK;
}

HRESULT RunAlone(const auto& hook) {
    return RunCounted(g_nHookCallCount, [&](bool first) { return first ? TwWithModuleLock(hook) : E_FAIL; });
}

}  // namespace

HRESULT TwAttachAddon(const wchar_t* path) {
    return RunAlone([&] { return Attach(path); });
}

HRESULT TwDetachAddon() {
    return RunAlone(Detach);
}

HRESULT TwUnregisterAddonFactory(nsIComponentRegistrar& registrar) {
    const auto components = QueryAs<nsIComponentManager>(registrar, kComponentManagerIds);
    if (!components)
        return E_FAIL;
    CKelComPtr<nsISupports> classObject;
    if (FAILED(components->GetClassObject(CID_TarnwickAddon, __uuidof(nsISupports), classObject.PutVoid())) ||
        !classObject)
        return S_OK;
    const auto factory = QueryAs<nsIFactory>(*classObject, kFactoryIds);
    return factory ? registrar.UnregisterFactory(CID_TarnwickAddon, factory) : E_FAIL;
}
