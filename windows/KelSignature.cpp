// The Authenticode check of a file.
#include "windows/KelSecurity.h"

#include <softpub.h>
#include <wintrust.h>

#include <cstddef>

#include "portable/base/kel-result.h"
#include "portable/text/kel-string-util.h"

bool KelVerifyFileSignature(const wchar_t* path, bool& noSignature, CKelString& error) {
    noSignature = false;
    const CKelModule wintrust(LoadLibraryW(L"wintrust.dll"));
    if (!wintrust)
        return KelFail(error, L"cannot load wintrust.dll");
    const auto verify = wintrust.GetProc<decltype(WinVerifyTrust)>("WinVerifyTrust");
    if (!verify)
        return KelFail(error, L"cannot load WinVerifyTrust");

    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path;
    WINTRUST_DATA data{};
    data.cbStruct = offsetof(WINTRUST_DATA, dwUIContext) + sizeof data.dwUIContext;  // as every Windows knows it
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;

    SetLastError(ERROR_SUCCESS);
    const LONG status = verify(nullptr, &action, &data);
    if (status == ERROR_SUCCESS)
        return true;
    // The last error tells a missing signature from one that could not be read; not every failure sets it.
    const auto lastError = static_cast<LONG>(GetLastError());
    const LONG reason = status == TRUST_E_NOSIGNATURE && lastError != ERROR_SUCCESS ? lastError : status;
    noSignature = reason == TRUST_E_NOSIGNATURE;
    return noSignature || KelFail(error, L"cannot verify signature: " + KelGetErrorText(reason));
}
