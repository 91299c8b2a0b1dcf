// The three messages of an NTLM version 1 handshake, each in Base64.
#pragma once

#include "portable/http/auth/kel-http-challenge.h"
#include "portable/http/auth/kel-ntlm-hash.h"

// What one peer, a server or a proxy, said in its challenge message.
class CKelHttpNtlmState {
public:
    static CKelStringA MakeNegotiate();

    // A target name that is missing, or does not lie within the message, leaves the previous one.
    [[nodiscard]] bool ReadChallenge(const CKelHttpChallenges& challenges, CKelString& text);

    // `userName` is "domain\user", "user@realm", or a plain name in the peer's own domain.
    // Empty for an empty user name, and for credentials that are too long: nothing is ever cut.
    CKelStringA MakeAuthenticate(const CKelString& userName, const CKelString& password) const;

    const CKelString& GetTargetName() const { return m_targetName; }

private:
    CKelString m_targetName;
    KelNtlmBlock m_challenge = {};
};
