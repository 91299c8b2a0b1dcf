// Tokens, access lists and integrity labels.
#include "windows/KelSecurity.h"

#include <aclapi.h>
#include <sddl.h>

#include "portable/base/kel-osver.h"

namespace {

// Builds the security data for shared objects, answers whether the user is an administrator, and
// puts integrity labels on objects. The SID of the current user, read from the process token,
// feeds both the shared descriptor and the file labels. CKelSid joins the two halves: Init fetches
// a SID and LabelFile passes it to KelSetIntegrityLabel. Results go to holders, and output holders
// are replaced only after the steps before them have succeeded.
constexpr wchar_t kLowLabel[] = L"S:(ML;;NW;;;LW)";
constexpr wchar_t kMediumLabel[] = L"S:(ML;;NW;;;ME)";

using SidHolder = CKelHolder<PSID, FreeSid>;

// `count` says how many of the numbers belong to the SID: 1 with the local system's 18 gives
// S-1-5-18, and 2 with 32 and 544 gives S-1-5-32-544, the administrators. Such a SID must go back
// through FreeSid, hence its own holder type.
SidHolder MakeNtSid(BYTE count, DWORD first, DWORD second = 0) {
    SID_IDENTIFIER_AUTHORITY authority = {SECURITY_NT_AUTHORITY};
    PSID sid = nullptr;
    return SidHolder(AllocateAndInitializeSid(&authority, count, first, second, 0, 0, 0, 0, 0, 0, &sid) ? sid
                                                                                                        : nullptr);
}

// One block: the descriptor, followed by the access list that it points to.
CKelLocalMem<> MakeDescriptorAdmitting(PSID first, PSID second) {
    // ACCESS_ALLOWED_ACE already contains the first four bytes of its SID, so this is slightly
    // more than needed. For SIDs of 28 and 12 bytes it gives 8 + 24 + 40 = 72, of which 64 are
    // used.
    const DWORD aclSize = sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(first) + GetLengthSid(second);
    CKelLocalMem<> block(LocalAlloc(LPTR, sizeof(SECURITY_DESCRIPTOR) + aclSize));
    if (!block)
        return {};
    auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(block.Get());
    // The descriptor stores the address of the list, so the block may change holders but its bytes
    // must not be copied elsewhere.
    auto* acl = reinterpret_cast<ACL*>(descriptor + 1);
    const bool built = InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                       InitializeAcl(acl, aclSize, ACL_REVISION) &&
                       AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, first) &&
                       AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, second) &&
                       SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE);
    if (!built)
        return {};
    return block;
}

bool OpenOwnToken(CKelHandle& token) {
    return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put());
}

bool CheckLinkedToken(PSID group, BOOL* isMember) {
    CKelHandle token;
    if (!OpenOwnToken(token))
        return false;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size)) {
        const DWORD error = GetLastError();
        // With either error there is no linked token to ask. That counts as an answer, and
        // `isMember` keeps the FALSE set by KelIsUserAdmin.
        return error == ERROR_NO_SUCH_LOGON_SESSION || error == ERROR_PRIVILEGE_NOT_HELD;
    }
    const CKelHandle linkedToken(linked.LinkedToken);
    return CheckTokenMembership(linkedToken, group, isMember);
}

// Empty when it cannot be built.
CKelLocalMem<ACL> MakeAclGrantingAll(PSID user) {
    EXPLICIT_ACCESSW entry{};
    entry.grfAccessPermissions = GENERIC_ALL;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    // With TRUSTEE_IS_SID this field carries the SID itself, not a name.
    entry.Trustee.ptstrName = static_cast<wchar_t*>(user);
    ACL* acl = nullptr;
    // With no old list to merge, the new one holds this entry alone. Windows allocates it with
    // LocalAlloc.
    return CKelLocalMem<ACL>(SetEntriesInAclW(1, &entry, nullptr, &acl) == ERROR_SUCCESS ? acl : nullptr);
}

HRESULT ResultOf(DWORD error) {
    // ERROR_SUCCESS becomes S_OK, so the outcome of a security call can be passed in directly;
    // access denied, 5, becomes 0x80070005.
    return HRESULT_FROM_WIN32(error);
}

}  // namespace

CKelSharedObjectAttributes::CKelSharedObjectAttributes() {
    CKelLocalMem<TOKEN_USER> user;
    const SidHolder system = MakeNtSid(1, SECURITY_LOCAL_SYSTEM_RID);
    if (!system || !KelGetCurrentUserSid(user))
        return;
    m_descriptor = MakeDescriptorAdmitting(user->User.Sid, system);
    if (!m_descriptor)
        return;
    m_attributes.Attach(static_cast<SECURITY_ATTRIBUTES*>(LocalAlloc(LPTR, sizeof(SECURITY_ATTRIBUTES))));
    // The attributes point into m_descriptor, so both must live as long as anyone uses Get.
    if (m_attributes)
        *m_attributes = {sizeof(SECURITY_ATTRIBUTES), m_descriptor, TRUE};
}

void CKelSharedObjectAttributes::Release() {
    m_attributes.Free();
    m_descriptor.Free();
}

bool KelIsUserAdmin(BOOL* isMember, bool checkLinkedToken) {
    if (!isMember)
        return false;
    *isMember = FALSE;
    const SidHolder administrators = MakeNtSid(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    // A null token means the one the calling thread acts under. In a filtered token the
    // administrators group is there only to deny, so the answer is no.
    if (!administrators || !CheckTokenMembership(nullptr, administrators, isMember))
        return false;
    if (*isMember || !checkLinkedToken || !KelIsVistaOrLater())
        return true;
    return CheckLinkedToken(administrators, isMember);
}

bool KelGetTokenUser(CKelLocalMem<TOKEN_USER>& user, HANDLE token) {
    DWORD size = 0;
    // This call is meant to fail: it only asks for the size. Success or another error leaves no
    // size to rely on.
    if (GetTokenInformation(token, TokenUser, nullptr, 0, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    CKelLocalMem<TOKEN_USER> block(static_cast<TOKEN_USER*>(LocalAlloc(LPTR, size)));
    if (!block || !GetTokenInformation(token, TokenUser, block, size, &size))
        return false;
    // The SID lies in the same block, behind the structure, so User.Sid is valid only while this
    // holder keeps the block.
    user = std::move(block);
    return true;
}

bool KelGetCurrentUserSid(CKelLocalMem<TOKEN_USER>& user) {
    CKelHandle token;
    return OpenOwnToken(token) && KelGetTokenUser(user, token);
}

bool KelCopyAdminUserSid(CKelLocalMem<>& sid) {
    BOOL isAdmin = FALSE;
    CKelLocalMem<TOKEN_USER> user;
    // The linked token is not consulted, so an administrator running without elevation is refused
    // here.
    if (!KelIsUserAdmin(&isAdmin, false) || !isAdmin || !KelGetCurrentUserSid(user) || !IsValidSid(user->User.Sid))
        return false;
    const DWORD size = GetLengthSid(user->User.Sid);
    // The copy stands alone, since the SID in `user` goes away with its block on return.
    CKelLocalMem<> copy(LocalAlloc(LPTR, size));
    if (!copy || !CopySid(size, copy, user->User.Sid))
        return false;
    sid = std::move(copy);
    return true;
}

HRESULT KelSetIntegrityLabel(const wchar_t* name, SE_OBJECT_TYPE type, HANDLE handle, PSID sid, bool low) {
    CKelLocalMem<> descriptor;
    ACL* label = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    // `label` points into `descriptor`, which must therefore outlive the calls that apply it.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(low ? kLowLabel : kMediumLabel, SDDL_REVISION_1,
                                                              descriptor.Put(), nullptr) ||
        !GetSecurityDescriptorSacl(descriptor, &present, &label, &defaulted))
        return ResultOf(GetLastError());

    CKelLocalMem<ACL> access;
    if (type == SE_FILE_OBJECT && sid)
        access = MakeAclGrantingAll(sid);
    // Without an access list only the label is named here, so the object's DACL stays as it is.
    const SECURITY_INFORMATION what = LABEL_SECURITY_INFORMATION | (access ? DACL_SECURITY_INFORMATION : 0);
    if (name)
        return ResultOf(SetNamedSecurityInfoW(const_cast<wchar_t*>(name), type, what, nullptr, nullptr, access, label));
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return E_HANDLE;
    // For these SetSecurityInfo comes to the same, but under Wine it reports success and drops the label.
    if (type == SE_KERNEL_OBJECT)
        return SetKernelObjectSecurity(handle, what, descriptor) ? S_OK : ResultOf(GetLastError());
    return ResultOf(SetSecurityInfo(handle, type, what, nullptr, nullptr, access, label));
}

void KelSetLowIntegrityOnHandle(SE_OBJECT_TYPE type, HANDLE handle, const wchar_t* name) {
    if (KelIsVistaOrLater())
        KelSetIntegrityLabel(name, type, handle, nullptr, true);
}

HRESULT KelLabelFileLowIntegrity(const wchar_t* name, bool low) {
    CKelSid sid;
    // For a user who is not an administrator the SID stays empty, and the file gets its label with
    // no change to its DACL.
    sid.Init(nullptr);
    return sid.LabelFile(name, low);
}

void CKelSid::Init(const wchar_t* stringSid) {
    if (!KelIsVistaOrLater())
        return;
    const bool filled = stringSid ? ConvertStringSidToSidW(stringSid, m_sid.Put()) : KelCopyAdminUserSid(m_sid);
    // Empties the holder so that a SID from an earlier Init is not used in place of the one that
    // failed.
    if (!filled)
        m_sid.Free();
}

HRESULT CKelSid::LabelFile(const wchar_t* name, bool low) const {
    return KelIsVistaOrLater() ? KelSetIntegrityLabel(name, SE_FILE_OBJECT, nullptr, m_sid, low) : S_OK;
}
