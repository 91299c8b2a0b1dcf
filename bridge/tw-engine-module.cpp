// The places where the engine may be, and the life of its loads.
#include "bridge/tw-engine-module.h"

#include <objbase.h>

#include "platform/startup-order.h"
#include "portable/file/kel-path.h"
#include "tw-settings.h"
#include "windows/KelCom.h"
#include "windows/SafeRegKey.h"

CKelString g_strEngineDllPath TW_STARTUP(EngineDllPath);
volatile LONG g_nEngineUses;
volatile LONG g_nEngineReleases;

namespace {

constexpr wchar_t kEngineFile[] = L"Tarnwick.dll";

// Not in holders: if our own module unloads first, the engine may still be running and is better left loaded.
HMODULE g_parkedLoad;
// The thread whose OLE is kept for the engine's detach, which may still need it after the proxy has gone.
DWORD g_oleKeeper;

// Only a thread that has OLE already keeps it, so that no other thread's state changes.
void KeepOle() {
    const HRESULT result = OleInitialize(nullptr);
    if (result == S_FALSE && !g_oleKeeper)
        g_oleKeeper = GetCurrentThreadId();
    else if (SUCCEEDED(result))
        OleUninitialize();
}

void ReleaseOle() {
    if (g_oleKeeper == GetCurrentThreadId()) {
        g_oleKeeper = 0;
        OleUninitialize();
    }
}

// One reference is enough to keep the engine mapped, and there is only one engine.
void ParkInstead(HMODULE module) {
    const CKelModule surplus(std::exchange(g_parkedLoad, module));
}

// The engine's detach comes before OLE's end.
void Park(HMODULE module) {
    if (module)
        KeepOle();
    ParkInstead(module);
    if (!module)
        ReleaseOle();
}

CKelString TypeLibraryFile() {
    wchar_t id[sizeof("{00000000-0000-0000-0000-000000000000}")];
    StringFromGUID2(LIBID_TarnwickEngine, id, std::size(id));
    CKelString file;
    KelRegReadString(file, HKEY_CLASSES_ROOT, KelFormat(L"TypeLib\\%s\\1.0\\0\\win32", id), L"");
    return file;
}

CKelString InRegisteredFolder(const wchar_t* key, const wchar_t* name) {
    CKelString folder;
    KelRegReadString(folder, HKEY_CURRENT_USER, key, name);
    return folder.IsEmpty() ? folder : KelPathCombine(folder, kEngineFile);
}

}  // namespace

bool TwFindEngineDll(const CKelString& path, const CKelString& baseFolder, CKelString& found) {
    const CKelString file = kEngineFile;
    const CKelString candidates[] = {
        KelIsAbsolutePath(path) ? path : KelPathCombine(baseFolder, path),
        KelPathCombine(baseFolder, file),
        KelPathCombine(baseFolder, L"..\\" + file),
        KelPathCombine(baseFolder, L"..\\..\\" + file),
        TypeLibraryFile(),
        InRegisteredFolder(L"Software\\Kelto Systems", L"TarnwickFolder"),
        InRegisteredFolder(L"Software\\Kelto Systems\\Tarnwick", L"HDDProgFilesPath"),
    };
    for (const CKelString& candidate : candidates) {
        if (!candidate.IsEmpty() && KelFileExists(candidate)) {
            found = candidate;
            return true;
        }
    }
    return false;
}

bool CTwEngineModule::Load(const CKelString& path) {
    Free();
    m_module.Attach(LoadLibraryW(path));
    if (CreateObject(CLSID_TarnwickEngineAnchor, m_anchor))
        return true;
    Free();
    return false;
}

void CTwEngineModule::Free() {
    const HMODULE module = m_module.Detach();
    TwReleaseEngine([&] {
        m_anchor.Release();
        return true;
    });
    if (module)
        Park(module);
}

void* CTwEngineModule::CreateRaw(REFCLSID classId, REFIID interfaceId) {
    // A failed creation frees the module that it is given, so it gets a reference of its own.
    HMODULE lent = nullptr;
    if (!m_module || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                         reinterpret_cast<const wchar_t*>(m_module.Get()), &lent))
        return nullptr;
    void* created = nullptr;
    const HRESULT result = KelCreateObjectFromDll(nullptr, classId, interfaceId, &created, lent);
    const CKelModule returned(lent);
    CKelComPtr<IUnknown> object;
    object.Attach(SUCCEEDED(result) ? static_cast<IUnknown*>(created) : nullptr);
    return m_module ? object.Detach() : nullptr;
}

CTwEngineUnloader::~CTwEngineUnloader() {
    if (g_nEngineUses == 0)
        Park(nullptr);
}
