// Tokens, access lists, labels and signatures.
#include "windows/KelSecurity.h"

#include <shlobj.h>

#include "portable/text/kel-string-util.h"
#include "tests/support/built-file.h"
#include "tests/support/security-text.h"
#include "tests/support/temp-folder.h"
#include "tests/support/test.h"

extern decltype(&SetNamedSecurityInfoW) g_setNamedSecurityImport asm("__imp__SetNamedSecurityInfoW@28");

namespace {

// Wine cannot label a file, so this takes the system's place in the import table and notes what it is asked.
class FileSecurityRecorder {
public:
    FileSecurityRecorder() {
        DWORD previous = 0;
        REQUIRE(VirtualProtect(&g_setNamedSecurityImport, sizeof(void*), PAGE_READWRITE, &previous));
        g_setNamedSecurityImport = Record;
    }
    ~FileSecurityRecorder() { g_setNamedSecurityImport = m_system; }

    static inline std::string request;

private:
    static DWORD WINAPI Record(LPWSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION what, PSID, PSID, PACL access, PACL label) {
        SECURITY_DESCRIPTOR descriptor;
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&descriptor, TRUE, access, FALSE);
        request = what & DACL_SECURITY_INFORMATION ? SecurityText(&descriptor, DACL_SECURITY_INFORMATION) : "";
        if (what & LABEL_SECURITY_INFORMATION)
            request += LabelText(label);
        return ERROR_SUCCESS;
    }

    static std::string LabelText(ACL* labels) {
        void* first = nullptr;
        if (!GetAce(labels, 0, &first))
            return "";
        auto* label = static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(first);
        return " policy " + std::to_string(label->Mask) + " level " +
               std::to_string(*GetSidSubAuthority(&label->SidStart, 0));
    }

    decltype(&SetNamedSecurityInfoW) m_system = g_setNamedSecurityImport;
};

std::string SidText(PSID sid) {
    CKelLocalMem<char> text;
    return ConvertSidToStringSidA(sid, text.Put()) ? text.Get() : "";
}

// By the account's name, not by the token.
std::string UserSidText() {
    wchar_t name[256];
    wchar_t domain[256];
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sizes[] = {256, sizeof sid, 256};
    SID_NAME_USE use;
    REQUIRE(GetUserNameW(name, &sizes[0]));
    REQUIRE(LookupAccountNameW(nullptr, name, sid, &sizes[1], domain, &sizes[2], &use));
    return SidText(sid);
}

}  // namespace

TEST_CASE("shared objects admit the user and the system, and nobody else") {
    CKelSharedObjectAttributes attributes;
    REQUIRE(attributes.Get());
    CHECK(SecurityText(attributes.Get()->lpSecurityDescriptor, DACL_SECURITY_INFORMATION) ==
          "D:(A;;GA;;;" + UserSidText() + ")(A;;GA;;;SY)");
    attributes.Release();
    CHECK_FALSE(attributes.Get());
}

TEST_CASE("the administrator test agrees with the shell's, and decides whether the user's SID is taken") {
    BOOL isMember = FALSE;
    CHECK(KelIsUserAdmin(&isMember, false));
    CHECK(isMember == IsUserAnAdmin());
    CHECK_FALSE(KelIsUserAdmin(nullptr, true));

    CKelSid sid;
    sid.Init(nullptr);
    CHECK((sid.Get() ? SidText(sid.Get()) : "") == (isMember ? UserSidText() : ""));
    sid.Init(L"S-1-5-18");
    CHECK(SidText(sid.Get()) == "S-1-5-18");
    sid.Init(L"no SID");
    CHECK_FALSE(sid.Get());
}

TEST_CASE("an object gets the label that was asked for, and a missing handle is a failure") {
    const CKelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    CHECK(KelSetIntegrityLabel(nullptr, SE_KERNEL_OBJECT, event, nullptr, false) == S_OK);
    CHECK(IntegrityLabelOf(event, SE_KERNEL_OBJECT) == SECURITY_MANDATORY_MEDIUM_RID);
    KelSetLowIntegrityOnHandle(SE_KERNEL_OBJECT, event, nullptr);
    CHECK(IntegrityLabelOf(event, SE_KERNEL_OBJECT) == SECURITY_MANDATORY_LOW_RID);
    for (const HANDLE none : {HANDLE{}, INVALID_HANDLE_VALUE})
        CHECK(KelSetIntegrityLabel(nullptr, SE_KERNEL_OBJECT, none, nullptr, true) == E_HANDLE);
}

TEST_CASE("a file's access list is touched only when there is a user to grant it to") {
    const TempFolder folder;
    CHECK(KelLabelFileLowIntegrity(folder.Path(L"missing").c_str(), true) == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

    const FileSecurityRecorder recorder;
    CKelSid sid;
    CHECK(sid.LabelFile(L"file", true) == S_OK);
    CHECK(recorder.request == " policy 1 level 4096");
    sid.Init(L"S-1-5-18");
    CHECK(sid.LabelFile(L"file", false) == S_OK);
    CHECK(recorder.request == "D:(A;OICI;GA;;;SY) policy 1 level 8192");
}

TEST_CASE("an unsigned file is told from one that cannot be checked") {
    bool noSignature = false;
    CKelString error;
    CHECK(KelVerifyFileSignature(BuiltFile(L"sample-module.dll").c_str(), noSignature, error));
    CHECK(noSignature);
    CHECK_FALSE(KelVerifyFileSignature(BuiltFile(L"missing.dll").c_str(), noSignature, error));
    CHECK_FALSE(noSignature);
    CHECK(KelStartsWith(error, L"cannot verify signature: "));
}
