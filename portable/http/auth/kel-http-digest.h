// Digest authentication towards a server.
#pragma once

#include "portable/http/auth/kel-http-challenge.h"

// Keeps the last challenge and what is derived from it, but not the password.
class CKelHttpDigestState {
public:
    // Replaces the whole state. `stale` says that the server refused only the nonce. Always true.
    bool SetChallenge(const CKelHttpChallenges& challenges, const CKelString& userName, const CKelString& password,
                      bool& stale);

    // The whole header line with its CR LF. Each call counts as one use of the nonce.
    // Without a challenge it is a fatal assertion, and the line is empty.
    CKelStringA MakeAuthorization(const CKelStringA& method, const CKelStringA& target, const CKelString& userName);

private:
    // Both offers are answered with "auth": no body enters the hash.
    enum class Protection : int32_t { None = 0, Auth = 1, AuthInt = 2 };

    CKelStringA MakeResponse(const CKelStringA& method, const CKelStringA& target, const CKelStringA& count) const;

    Protection m_protection = Protection::None;
    bool m_session = false;  // the algorithm is MD5-sess
    CKelStringA m_realm;
    CKelStringA m_nonce;
    CKelStringA m_opaque;
    int32_t m_nonceCount = 0;
    CKelStringA m_clientNonce;
    CKelStringA m_ha1;
};
