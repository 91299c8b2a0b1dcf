// Reads the registry. A failed read leaves its result as it was, so callers preset a default.
#pragma once

#include <windows.h>

#include "portable/base/kel-base.h"
#include "portable/text/kel-string.h"

class CSafeRegKey {
public:
    virtual ~CSafeRegKey() = default;

    // `root` is HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT or HKEY_USERS; another is a fatal assertion.
    // After a failure the key that was open stays open.
    [[nodiscard]] bool Open(HKEY root, const wchar_t* subkey, CKelString& error, REGSAM access = KEY_READ);

    // Takes the bytes of a value of any type as UTF-16; a value of no bytes leaves `result` as it was.
    // The empty name is the key's default value.
    [[nodiscard]] bool ReadString(CKelString& result, const wchar_t* name, CKelString& error) const;
    [[nodiscard]] bool ReadDword(DWORD& result, const wchar_t* name, CKelString& error) const;

private:
    bool CheckOpen(const wchar_t* name, CKelString& error) const;
    bool FailToRead(const wchar_t* name, CKelString& error) const;

    CKelHolder<HKEY, RegCloseKey> m_key;
    CKelString m_path;
};

// Open, read and close in one call, dropping any error. `extraAccess` is added to KEY_READ.
void KelRegReadString(CKelString& result, HKEY root, const wchar_t* subkey, const wchar_t* name,
                      REGSAM extraAccess = 0);
void KelRegReadDword(DWORD& result, HKEY root, const wchar_t* subkey, const wchar_t* name, REGSAM extraAccess = 0);
