// OLE initialisation, and COM objects made straight from a DLL.
#include "windows/KelCom.h"

#include <ole2.h>

#include "portable/base/kel-base.h"
#include "portable/base/kel-result.h"
#include "portable/text/kel-string-util.h"

namespace {

// Starts OLE for a thread and creates COM objects by calling a DLL's own class factory, so no
// registry entry is read. KelCreateObjectFromDll moves the module into a local holder and lets
// CreateThroughFactory do the COM calls. The handle goes back to the caller only on success, since
// the new object runs the DLL's code.
constexpr char kStem[] = "KelCom";
enum Site { kInitialisedTwice = 31 };

// The factory is released on return, while its code is still loaded.
HRESULT CreateThroughFactory(const CKelModule& module, REFCLSID classId, REFIID interfaceId, void** object) {
    const auto getClassObject = module.GetProc<decltype(DllGetClassObject)>("DllGetClassObject");
    if (!getClassObject)
        return E_FAIL;
    CKelComPtr<IClassFactory> factory;
    HRESULT result = getClassObject(classId, IID_IClassFactory, factory.PutVoid());
    if (FAILED(result))
        return result;
    if (!factory)
        return E_FAIL;
    result = factory->CreateInstance(nullptr, interfaceId, object);
    if (FAILED(result))
        return result;
    // A factory can report success and still leave no object, which callers must not see as S_OK.
    return *object ? S_OK : E_FAIL;
}

}  // namespace

bool CKelOleInit::Init(CKelString& error) {
    // A second OleInitialize would never be balanced.
    if (!KelExpect(!m_initialised, kStem, kInitialisedTwice))
        return true;
    // S_FALSE, for a thread where OLE is already up, passes SUCCEEDED too, and also has to be
    // balanced by OleUninitialize.
    const HRESULT result = OleInitialize(nullptr);
    m_initialised = SUCCEEDED(result);
    return m_initialised || KelFail(error, L"Cannot init OLE: " + KelGetErrorText(result));
}

void CKelOleInit::Uninit() {
    if (std::exchange(m_initialised, false))
        OleUninitialize();
}

HRESULT KelCreateObjectFromDll(const wchar_t* path, REFCLSID classId, REFIID interfaceId, void** object,
                               HMODULE& module) {
    *object = nullptr;
    if (!module)
        module = LoadLibraryW(path);
    if (!module) {
        const DWORD error = GetLastError();
        // HRESULT_FROM_WIN32(0) is S_OK, which would report success with no object made.
        return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
    }
    // From here `module` is null and `held` owns the reference, so a failure unloads the DLL.
    CKelModule held(std::exchange(module, nullptr));
    const HRESULT result = CreateThroughFactory(held, classId, interfaceId, object);
    if (SUCCEEDED(result))
        module = held.Detach();
    return result;
}
