// Who the user is, who may open the objects that the product shares, and whether a file is signed.
#pragma once

#include <windows.h>

#include <accctrl.h>

#include "portable/base/kel-base.h"
#include "portable/text/kel-string.h"

// Security attributes that admit the current user and the local system, and nobody else. Handles are inheritable.
class CKelSharedObjectAttributes {
public:
    CKelSharedObjectAttributes();

    // Null when they could not be built, which gives an object the process's default security.
    SECURITY_ATTRIBUTES* Get() const { return m_attributes; }
    void Release();

private:
    CKelLocalMem<SECURITY_ATTRIBUTES> m_attributes;
    CKelLocalMem<> m_descriptor;
};

// True when the test could be made; the answer is in `isMember`. `checkLinkedToken` also finds the administrator
// behind User Account Control's filtered token.
[[nodiscard]] bool KelIsUserAdmin(BOOL* isMember, bool checkLinkedToken);

[[nodiscard]] bool KelGetTokenUser(CKelLocalMem<TOKEN_USER>& user, HANDLE token);
[[nodiscard]] bool KelGetCurrentUserSid(CKelLocalMem<TOKEN_USER>& user);
// Fails unless the user is an administrator.
[[nodiscard]] bool KelCopyAdminUserSid(CKelLocalMem<>& sid);

// Gives the object `name`, or without a name `handle`, the low or the medium integrity label.
// With a `sid`, a file's own DACL entries are replaced by one that grants this user everything.
HRESULT KelSetIntegrityLabel(const wchar_t* name, SE_OBJECT_TYPE type, HANDLE handle, PSID sid, bool low);

// These, and CKelSid, do nothing before Windows Vista.
void KelSetLowIntegrityOnHandle(SE_OBJECT_TYPE type, HANDLE handle, const wchar_t* name);
HRESULT KelLabelFileLowIntegrity(const wchar_t* name, bool low);

class CKelSid {
public:
    // Null stands for the current user, and leaves the holder empty unless that is an administrator.
    void Init(const wchar_t* stringSid);
    PSID Get() const { return m_sid; }

    HRESULT LabelFile(const wchar_t* name, bool low) const;

private:
    CKelLocalMem<> m_sid;
};

// True for a file with a valid signature, and for one without any, which sets `noSignature`.
[[nodiscard]] bool KelVerifyFileSignature(const wchar_t* path, bool& noSignature, CKelString& error);
