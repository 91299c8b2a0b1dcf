// A stand-in for Firefox's XPCOM. Its tables are filled by slot number and it has its own copy of the ids, so that it
// checks the bridge's declarations and does not merely share them.
#include "standins/xpcom/xpcom.h"

#include <objbase.h>

#include <array>
#include <string_view>

#include "standins/stage/stage.h"
#include "tw-settings.h"

namespace {

struct Object;

struct Slot {
    template <class Method>
    Slot(size_t number, Method* method) : number(number), method(reinterpret_cast<void*>(method)) {}

    size_t number;
    void* method;
};

long g_holdings;
bool g_addonRegistered;
std::wstring g_filePath;

HRESULT __stdcall QueryInterface(Object* self, REFIID id, Object** object);

ULONG __stdcall AddRef(Object*) {
    return ++g_holdings;
}

ULONG __stdcall Release(Object*) {
    return --g_holdings;
}

// Lives for ever. A slot that is not filled is null, so a call through it faults.
struct Object {
    Object(const wchar_t* id, std::initializer_list<Slot> methods) {
        IIDFromString(id, &interfaceId);
        for (const Slot& slot : {Slot(0, QueryInterface), Slot(1, AddRef), Slot(2, Release)})
            slots[slot.number] = slot.method;
        for (const Slot& slot : methods)
            slots[slot.number] = slot.method;
    }

    void* const* table = slots.data();
    std::array<void*, 40> slots = {};
    IID interfaceId;
};

HRESULT HandOut(HRESULT result, Object& found, Object** object) {
    *object = SUCCEEDED(result) ? &found : nullptr;
    g_holdings += SUCCEEDED(result);
    return result;
}

HRESULT __stdcall Exists(Object*, uint8_t* exists) {
    *exists = GetFileAttributesW(g_filePath.c_str()) != INVALID_FILE_ATTRIBUTES;
    return S_OK;
}

HRESULT __stdcall InvalidateCachesOnRestart(Object*) {
    return Step(L"xpcom: InvalidateCachesOnRestart");
}

HRESULT __stdcall NotifyObservers(Object*, Object*, const char* topic, const wchar_t*) {
    return Step(L"xpcom: NotifyObservers " + std::wstring(topic, topic + strlen(topic)));
}

// An interface with two ids has the one that the bridge tries second.
Object g_factory(L"{00000001-0000-0000-c000-000000000046}", {});
Object g_file(L"{c8c0a080-0868-11d3-915f-d9d889d48e3c}", {{33, Exists}});
Object g_runtime(L"{cb0b8eda-4c83-4d0e-a63c-d3b65714bc85}", {{10, InvalidateCachesOnRestart}});
Object g_observers(L"{d07f5192-e3d1-11d2-8acd-00105a1b8860}", {{5, NotifyObservers}});

bool IsRegistered(REFCLSID classId) {
    return g_addonRegistered && classId == CID_TarnwickAddon;
}

HRESULT __stdcall AutoRegister(Object*, Object* file) {
    const HRESULT result = file == &g_file ? Step(L"xpcom: AutoRegister") : E_INVALIDARG;
    g_addonRegistered = SUCCEEDED(result);
    return result;
}

HRESULT __stdcall UnregisterFactory(Object*, REFCLSID classId, Object* factory) {
    const HRESULT result =
        IsRegistered(classId) && factory == &g_factory ? Step(L"xpcom: UnregisterFactory") : E_INVALIDARG;
    if (SUCCEEDED(result))
        g_addonRegistered = false;
    return result;
}

HRESULT __stdcall IsCIDRegistered(Object*, REFCLSID classId, uint8_t* registered) {
    *registered = IsRegistered(classId);
    return Step(L"xpcom: IsCIDRegistered");
}

HRESULT __stdcall GetClassObject(Object*, REFCLSID classId, REFIID, Object** object) {
    return HandOut(IsRegistered(classId) ? S_OK : E_FAIL, g_factory, object);
}

HRESULT __stdcall CreateInstance(Object*, REFCLSID classId, Object*, REFIID, Object** object) {
    return HandOut(IsRegistered(classId) ? Step(L"xpcom: CreateInstance") : E_FAIL, g_factory, object);
}

HRESULT __stdcall GetServiceByContractID(Object*, const char* contract, REFIID id, Object** object) {
    const std::string_view name = contract;
    const bool runtime = name == "@mozilla.org/xre/app-info;1";
    Object& service = runtime ? g_runtime : g_observers;
    const bool known = runtime || name == "@mozilla.org/observer-service;1";
    return HandOut(known && id == service.interfaceId ? S_OK : E_NOINTERFACE, service, object);
}

Object g_registrar(L"{2417cbfe-65ad-48a6-b4b6-eb84db174392}",
                   {{3, AutoRegister}, {6, UnregisterFactory}, {9, IsCIDRegistered}});
Object g_components(L"{a88e5a60-205a-4bb1-94e1-2628daf51eae}", {{3, GetClassObject}, {5, CreateInstance}});
Object g_services(L"{8bb35ed9-e332-462d-9155-4a002ab5c958}", {{4, GetServiceByContractID}});

// The registrar is the component manager too.
HRESULT __stdcall QueryInterface(Object* self, REFIID id, Object** object) {
    Object& part = self == &g_registrar && id == g_components.interfaceId ? g_components : *self;
    return HandOut(id == part.interfaceId || id == IID_IUnknown ? S_OK : E_NOINTERFACE, part, object);
}

}  // namespace

extern "C" {

HRESULT NS_GetComponentRegistrar(void* registrar) {
    return HandOut(Step(L"xpcom: NS_GetComponentRegistrar"), g_registrar, static_cast<Object**>(registrar));
}

HRESULT NS_GetComponentManager(void* manager) {
    return HandOut(S_OK, g_components, static_cast<Object**>(manager));
}

HRESULT NS_GetServiceManager(void* manager) {
    return HandOut(Step(L"xpcom: NS_GetServiceManager"), g_services, static_cast<Object**>(manager));
}

HRESULT NS_NewLocalFile(std::wstring* const* path, uint8_t, void* file) {
    g_filePath = **path;
    return HandOut(Step(L"xpcom: NS_NewLocalFile " + g_filePath), g_file, static_cast<Object**>(file));
}

HRESULT NS_StringContainerInit2(std::wstring** container, const wchar_t* units, uint32_t length, uint32_t) {
    *container = new std::wstring(units, length == UINT32_MAX ? wcslen(units) : length);
    ++g_holdings;
    return S_OK;
}

void NS_StringContainerFinish(std::wstring** container) {
    delete *container;
    --g_holdings;
}

long StandinXpcomHoldings() {
    return g_holdings;
}
}
