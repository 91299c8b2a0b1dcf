// How far authentication has come, towards the server and towards the proxy.
#pragma once

#include "portable/http/auth/kel-http-ntlm.h"

// Decides which credentials the next request carries. A proxy knows only Basic and NTLM.
// The numbers appear in error messages.
enum class KelAuthState : int32_t {
    None = 0,
    Basic = 1,
    Digest = 2,
    NtlmNegotiate = 3,
    NtlmAnswer = 4,
    NtlmAccepted = 5,  // the connection itself is authenticated, and nothing is sent
    Passport = 6,
    PassportRenewed = 7,  // signed in a second time, and nothing is sent
};

// The part of authentication that lives for one exchange only.
struct KelHttpAuthProgress {
    int32_t staleNonces = 0;
    CKelHttpNtlmState serverNtlm;
    CKelHttpNtlmState proxyNtlm;
    CKelStringA passportLine;
    bool onLastAttempt = false;
    bool dropProxy = false;  // the proxy refused us, and every later attempt goes direct
};

// `peer` is "Server" or "Proxy".
bool KelHttpFailWithoutUserName(const wchar_t* peer, KelAuthState state, KelResult& code, CKelString& text);
CKelString KelHttpBadNtlmStateText(KelAuthState state);
