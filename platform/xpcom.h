// The little of Firefox's XPCOM that attach and detach use, for the versions that ship xpcom.dll.
// Its root interface and its result codes have the layout of COM's, so IUnknown and HRESULT stand for them.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <cstdint>
#include <type_traits>

// `Base` followed by methods that we never call.
template <class Base, int kCount>
struct UnusedSlots : UnusedSlots<Base, kCount - 1> {
    STDMETHOD(UnusedSlot)(std::integral_constant<int, kCount>*) { return E_NOTIMPL; }
};

template <class Base>
struct UnusedSlots<Base, 0> : Base {};

// Four bytes before Firefox 10 and one after, so an out-argument must start as 0.
using XpcomBool = uint32_t;

using nsISupports = IUnknown;

struct nsIFactory : nsISupports {};

struct nsIFile : UnusedSlots<nsISupports, 30> {
    STDMETHOD(Exists)(XpcomBool* exists) = 0;  // slot 33
};

struct nsIComponentRegistrar : nsISupports {
    STDMETHOD(AutoRegister)(nsIFile* manifest) = 0;
    STDMETHOD(UnusedSlot4)() { return E_NOTIMPL; }
    STDMETHOD(UnusedSlot5)() { return E_NOTIMPL; }
    STDMETHOD(UnregisterFactory)(REFCLSID classId, nsIFactory* factory) = 0;
    STDMETHOD(UnusedSlot7)() { return E_NOTIMPL; }
    STDMETHOD(UnusedSlot8)() { return E_NOTIMPL; }
    STDMETHOD(IsCIDRegistered)(REFCLSID classId, XpcomBool* registered) = 0;
};

struct nsIComponentManager : nsISupports {
    STDMETHOD(GetClassObject)(REFCLSID classId, REFIID id, void** object) = 0;
    STDMETHOD(UnusedSlot4)() { return E_NOTIMPL; }
    STDMETHOD(CreateInstance)(REFCLSID classId, nsISupports* outer, REFIID id, void** object) = 0;
};

struct nsIServiceManager : UnusedSlots<nsISupports, 1> {
    STDMETHOD(GetServiceByContractID)(const char* contract, REFIID id, void** object) = 0;  // slot 4
};

struct nsIObserverService : UnusedSlots<nsISupports, 2> {
    STDMETHOD(NotifyObservers)(nsISupports* subject, const char* topic, const wchar_t* data) = 0;  // slot 5
};

struct nsIXULRuntime : UnusedSlots<nsISupports, 7> {
    STDMETHOD(InvalidateCachesOnRestart)() = 0;  // slot 10
};

// An interface that changed its id between versions has both, in the order in which to try them.
inline constexpr IID kFactoryIds[] = {{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}};
inline constexpr IID kComponentManagerIds[] = {
    {0x1D940426, 0x5FE5, 0x42C3, {0x84, 0xAE, 0xA3, 0x00, 0xF2, 0xD9, 0xEB, 0xD5}},
    {0xA88E5A60, 0x205A, 0x4BB1, {0x94, 0xE1, 0x26, 0x28, 0xDA, 0xF5, 0x1E, 0xAE}},
};
inline constexpr IID kObserverServiceIds[] = {
    {0xD07F5192, 0xE3D1, 0x11D2, {0x8A, 0xCD, 0x00, 0x10, 0x5A, 0x1B, 0x88, 0x60}},
};
inline constexpr IID kXulRuntimeIds[] = {
    {0x7685DAC8, 0x3637, 0x4660, {0xA5, 0x44, 0x92, 0x8C, 0x5E, 0xC0, 0xE7, 0x14}},
    {0xCB0B8EDA, 0x4C83, 0x4D0E, {0xA6, 0x3C, 0xD3, 0xB6, 0x57, 0x14, 0xBC, 0x85}},
};

struct nsStringContainer {
    uint32_t opaque[3];
};

static_assert(sizeof(nsStringContainer) == 12);

extern "C" {
HRESULT NS_GetComponentRegistrar(nsIComponentRegistrar** registrar);
HRESULT NS_GetComponentManager(nsIComponentManager** manager);
HRESULT NS_GetServiceManager(nsIServiceManager** manager);
HRESULT NS_NewLocalFile(const nsStringContainer* path, XpcomBool followLinks, nsIFile** file);
// With no flags the container takes a copy.
HRESULT NS_StringContainerInit2(nsStringContainer* container, const wchar_t* units, uint32_t length, uint32_t flags);
void NS_StringContainerFinish(nsStringContainer* container);
}

// A text in the form that XPCOM takes.
class CXpcomString {
public:
    CXpcomString(const wchar_t* units, uint32_t length)
        : m_valid(SUCCEEDED(NS_StringContainerInit2(&m_container, units, length, 0))) {}
    CXpcomString(const CXpcomString&) = delete;
    CXpcomString& operator=(const CXpcomString&) = delete;
    ~CXpcomString() {
        if (m_valid)
            NS_StringContainerFinish(&m_container);
    }

    // Null when the copy could not be made.
    const nsStringContainer* Get() const { return m_valid ? &m_container : nullptr; }

private:
    nsStringContainer m_container = {};
    const bool m_valid;
};
