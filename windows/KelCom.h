// OLE initialisation, and COM objects made straight from a DLL without registration.
#pragma once

#include <windows.h>

#include "portable/text/kel-string.h"

// Owns one OleInitialize of the thread that called Init, on which it must also be destroyed.
class CKelOleInit {
public:
    CKelOleInit() = default;
    CKelOleInit(const CKelOleInit&) = delete;
    CKelOleInit& operator=(const CKelOleInit&) = delete;
    ~CKelOleInit() { Uninit(); }

    // A second call before Uninit is a non-fatal assertion.
    [[nodiscard]] bool Init(CKelString& error);
    void Uninit();

private:
    bool m_initialised = false;
};

// Loads `path` into `module` unless that holds a module already. On success the caller owns the module's reference
// and must keep it while the object lives. A failure frees the module, even the caller's own, and clears `module`.
HRESULT KelCreateObjectFromDll(const wchar_t* path, REFCLSID classId, REFIID interfaceId, void** object,
                               HMODULE& module);
