// A COM server whose class id chooses how it behaves.
#include "tests/modules/sample-module.h"

#include <shlwapi.h>

namespace {

// It also stands for the objects that it creates.
class SampleFactory : public IClassFactory {
public:
    SampleClass behaviour = SampleClass::Works;

    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override { return --m_references; }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID, void** object) override {
        *object = nullptr;
        if (behaviour == SampleClass::Works) {
            AddRef();
            *object = this;
        }
        return behaviour == SampleClass::CreationFails ? E_OUTOFMEMORY : S_OK;
    }

private:
    ULONG m_references = 0;
};

SampleFactory g_factory;

}  // namespace

STDAPI DllGetClassObject(REFCLSID classId, REFIID, void** factory) {
    *factory = nullptr;
    g_factory.behaviour = static_cast<SampleClass>(classId.Data1);
    if (g_factory.behaviour == SampleClass::Unknown)
        return CLASS_E_CLASSNOTAVAILABLE;
    if (g_factory.behaviour != SampleClass::NullFactory) {
        g_factory.AddRef();
        *factory = &g_factory;
    }
    return S_OK;
}

STDAPI DllGetVersion(DLLVERSIONINFO* version) {
    if (version->cbSize != sizeof *version)
        return E_INVALIDARG;
    *version = {sizeof *version, 7, 3, 1234, DLLVER_PLATFORM_NT};
    return S_OK;
}
