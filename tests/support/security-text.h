// An object's security in the system's own notation.
#pragma once

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "portable/base/kel-base.h"

inline std::string SecurityText(PSECURITY_DESCRIPTOR descriptor, SECURITY_INFORMATION what) {
    CKelLocalMem<char> text;
    ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, what, text.Put(), nullptr);
    return text ? text.Get() : "";
}

// The last number of the integrity label's SID; 0 for an object without one.
inline DWORD IntegrityLabelOf(HANDLE object, SE_OBJECT_TYPE type) {
    CKelLocalMem<> descriptor;
    ACL* labels = nullptr;
    void* label = nullptr;
    GetSecurityInfo(object, type, LABEL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, &labels, descriptor.Put());
    if (!labels || !GetAce(labels, 0, &label))
        return 0;
    return *GetSidSubAuthority(&static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(label)->SidStart, 0);
}
