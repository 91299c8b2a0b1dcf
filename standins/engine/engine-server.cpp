// The stand-in engine as a COM server: its class factory, its anchor and its engine object.
#include <map>

#include "standins/engine/engine-support.h"

namespace {

class CAnchor : public CEngineObject, public IUnknown {
protected:
    ~CAnchor() { Step(L"engine: release anchor"); }

    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {ComPart<IUnknown>(this)}); }
};

class CEngine : public CEngineObject, public IDispatchImpl<ITarnwickEngine> {
public:
    STDMETHODIMP SetCurrentBrowser(IWebBrowser2* browser) override {
        return Step(L"engine: SetCurrentBrowser " + UrlOf(browser));
    }

    STDMETHODIMP GetToolbarItemsCount(int* count) override {
        *count = std::ssize(kToolbar);
        return Step(L"engine: GetToolbarItemsCount");
    }

    STDMETHODIMP GetToolbarItem(int index, BSTR* text) override {
        if (index < 0 || index >= std::ssize(kToolbar))
            return E_INVALIDARG;
        *text = SysAllocString(kToolbar[index]);
        return S_OK;
    }

    STDMETHODIMP EnsureUptodate(int* value) override {
        *value = 7;
        return SUCCEEDED(Step(L"engine: EnsureUptodate")) ? S_OK : S_FALSE;
    }

    STDMETHODIMP OnUIEvent(IUnknown* source, const wchar_t* name, HWND window) override {
        const std::wstring from = As<IWebBrowser2>(source) ? UrlOf(source) : L"the browser";
        return Step(L"engine: OnUIEvent " + std::wstring(name) + L" from " + from + (window ? L" in a window" : L""));
    }

    // A property that was never set answers "value of" and its name.
    STDMETHODIMP GetProp(const wchar_t* name, BSTR* value) override {
        const auto held = m_properties.find(name);
        *value = SysAllocString(held != m_properties.end() ? held->second.c_str()
                                                           : (L"value of " + std::wstring(name)).c_str());
        return Step(L"engine: GetProp " + std::wstring(name));
    }

    STDMETHODIMP SetProp(const wchar_t* name, const wchar_t* value) override {
        const HRESULT result = Step(L"engine: SetProp " + std::wstring(name) + L"=" + value);
        if (SUCCEEDED(result))
            m_properties[name] = value;
        return result;
    }

protected:
    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {ComPart<ITarnwickEngine>(this)}); }

private:
    static constexpr const wchar_t* kToolbar[] = {L"Logins", L"Save"};

    std::map<std::wstring, std::wstring> m_properties;
};

const struct EngineClass {
    const CLSID& id;
    const wchar_t* name;
    IUnknown* (*create)();
} kClasses[] = {
    {CLSID_TarnwickEngineAnchor, L"anchor", NewAnchor},
    {CLSID_TarnwickEngine, L"engine", NewEngine},
    {CLSID_TarnwickCommands, L"commands", NewCommands},
    {CLSID_TarnwickBrowserHelper, L"helper", NewHelper},
};

class CFactory : public CEngineObject, public IClassFactory {
public:
    explicit CFactory(const EngineClass* engineClass) : m_class(*engineClass) {}

    STDMETHODIMP CreateInstance(IUnknown*, REFIID id, void** object) override {
        *object = nullptr;
        const HRESULT result = Step(L"engine: create " + std::wstring(m_class.name));
        return FAILED(result) ? result : CComRef(m_class.create())->QueryInterface(id, object);
    }

    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

protected:
    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {ComPart<IClassFactory>(this)}); }

private:
    const EngineClass& m_class;
};

// An engine may still need OLE in its detach.
bool HasOle() {
    APTTYPE apartment;
    APTTYPEQUALIFIER qualifier;
    return CoGetApartmentType(&apartment, &qualifier) != CO_E_NOTINITIALIZED;
}

}  // namespace

IUnknown* NewAnchor() {
    return CComObject<CAnchor>::Create();
}

IUnknown* NewEngine() {
    return CComObject<CEngine>::Create();
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID id, void** object) {
    for (const EngineClass& engineClass : kClasses) {
        if (engineClass.id == classId)
            return CComRef<IClassFactory>(CComObject<CFactory>::Create(&engineClass))->QueryInterface(id, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* processIsEnding) {
    if (reason == DLL_PROCESS_DETACH && processIsEnding)
        CEngineObject::s_detached = true;
    else if (reason == DLL_PROCESS_DETACH)
        Step(L"engine: unloaded with " + std::to_wstring(CEngineObject::s_alive) + L" objects" +
             (HasOle() ? L"" : L", after OLE"));
    return TRUE;
}
