// The failures that the server's and the proxy's authentication share.
#include "portable/http/auth/kel-http-auth.h"

#include "tw-settings.h"

bool KelHttpFailWithoutUserName(const wchar_t* peer, KelAuthState state, KelResult& code, CKelString& text) {
    return KelFail(code, text, KelResult::Security,
                   KelFormat(L"%s requests authentication %d, but you have not provided even UserID", peer, state));
}

CKelString KelHttpBadNtlmStateText(KelAuthState state) {
    return KelFormat(L"NTLM auth got into bad state %d, report to ", state) + kSupportAddress;
}
