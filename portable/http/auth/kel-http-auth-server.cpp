// What a server's challenge leads to, in each state.
#include "portable/http/auth/kel-http-passport.h"
#include "portable/http/kel-http-connection.h"

namespace {

constexpr int32_t kStaleNonceLimit = 5;
constexpr wchar_t kPassportRefused[] = L"Incorrect Windows Live/MS Passport UserID or Password";

// Each step returns whether the request is sent again.
struct ServerChallenge {
    bool Answer() {
        const CKelStringA header = response.GetHeader("www-authenticate");
        if (header.IsEmpty())
            return KelFail(code, text, KelResult::Protocol, response.ServerSays());
        KelAuthMethod method = KelAuthMethod::None;
        if (!KelHttpParseAuthHeader(header, challenges, method, code, text))
            return KelFailIn(response.ServerSays() + L"; auth: ", text);

        switch (method) {
        case KelAuthMethod::Basic:
            return AnswerBasic();
        case KelAuthMethod::Digest:
            return AnswerDigest();
        case KelAuthMethod::Ntlm:
            return AnswerNtlm();
        case KelAuthMethod::Passport:
            return Fail(kPassportRefused);
        default:
            return Fail(L"Auth method not supported: " + CKelString(header) + L", Error: " + response.ServerSays());
        }
    }

    bool AnswerBasic() {
        if (connection.serverAuth == KelAuthState::Basic)
            return Fail(L"Incorrect Basic auth UserID or Password: " + response.ServerSays());
        LogRequested(L"Basic authentication");
        return Enter(KelAuthState::Basic, L"[requesting Basic auth]: ");
    }

    bool AnswerDigest() {
        bool stale = false;
        connection.digest.SetChallenge(challenges, connection.userName, connection.password, stale);
        if (connection.serverAuth != KelAuthState::Digest) {
            LogRequested(L"Digest authentication");
            return Enter(KelAuthState::Digest, L"[requesting Digest auth]: ");
        }
        if (!stale)
            return Fail(L"Incorrect Digest auth UserID or Password: " + response.ServerSays());
        if (++auth.staleNonces >= kStaleNonceLimit)
            return Fail(L"Digest authentication failed due to everlasting nonce expiration");
        return Enter(KelAuthState::Digest, L"[Digest auth stale nonce]: ");
    }

    bool AnswerNtlm() {
        switch (connection.serverAuth) {
        case KelAuthState::None:
        case KelAuthState::Basic:
            LogRequested(L"NTLM auth negotiation");
            return Enter(KelAuthState::NtlmNegotiate, L"[requesting NTLM1 auth]: ");
        case KelAuthState::NtlmNegotiate:
            if (!auth.serverNtlm.ReadChallenge(challenges, text))
                return Fail(text);
            connection.Log(KelHttpLogLevel::Step, L"NTLM auth: " + auth.serverNtlm.GetTargetName());
            return Enter(KelAuthState::NtlmAnswer, L"[requesting NTLM2 auth]: ");
        case KelAuthState::NtlmAnswer:
            connection.serverAuth = KelAuthState::NtlmNegotiate;
            return Fail(L"Incorrect NTLM Auth UserID or Password: " + response.ServerSays());
        case KelAuthState::NtlmAccepted:
            connection.Log(KelHttpLogLevel::Step, L"NTLM auth requested again");
            return Enter(KelAuthState::NtlmNegotiate, L"[requesting NTLM3 auth]: ");
        default:
            return Fail(KelHttpBadNtlmStateText(connection.serverAuth));
        }
    }

    bool Enter(KelAuthState state, const wchar_t* reason) {
        connection.serverAuth = state;
        retryReason = reason;
        return true;
    }

    bool Fail(const CKelString& reason) { return KelFail(code, text, KelResult::Security, reason); }

    void LogRequested(const wchar_t* what) const {
        connection.Log(KelHttpLogLevel::Detail, what + CKelString(" requested by server " + connection.current.host +
                                                                  ": " + response.serverHeader));
    }

    CKelHttpConnection& connection;
    const CKelHttpTransaction& response;
    KelHttpAuthProgress& auth;
    CKelString& retryReason;
    KelResult& code;
    CKelString& text;
    CKelHttpChallenges challenges = {};
};

}  // namespace

bool CKelHttpConnection::OnServerChallenge(const CKelHttpTransaction& response, KelHttpAuthProgress& auth,
                                           CKelString& retryReason, KelResult& code, CKelString& text) {
    // It is the proxy that answers the request for a tunnel, and it has no claim to the server's credentials.
    if (settingUpTunnel)
        return KelFail(code, text, KelResult::Protocol, response.ServerSays());
    return ServerChallenge{*this, response, auth, retryReason, code, text}.Answer();
}

bool CKelHttpConnection::IsPassportRedirect(const CKelHttpTransaction& response, CKelHttpChallenges& challenges) const {
    KelAuthMethod method = KelAuthMethod::None;
    KelResult code = KelResult::Ok;
    CKelString text;
    const bool heeded = serverAuth == KelAuthState::None || serverAuth == KelAuthState::Passport ||
                        serverAuth == KelAuthState::PassportRenewed;
    return heeded && KelHttpParseAuthHeader(response.GetHeader("www-authenticate"), challenges, method, code, text) &&
           method == KelAuthMethod::Passport;
}

bool CKelHttpConnection::OnPassportRedirect(const CKelHttpChallenges& challenges, const CKelStringA& method,
                                            const CKelStringA& target, KelHttpAuthProgress& auth,
                                            CKelString& retryReason, KelResult& code, CKelString& text) {
    if (serverAuth == KelAuthState::PassportRenewed)
        return KelFail(code, text, KelResult::Security, kPassportRefused);
    // The sign-in's own requests have no user name, so a challenge to them cannot start sign-ins without end.
    if (userName.IsEmpty())
        return KelHttpFailWithoutUserName(L"Server", KelAuthState::Passport, code, text);
    if (!KelHttpPassportLogin(challenges, useProxy, userName, password, method, "http://" + current.host + target,
                              auth.passportLine, code, text))
        return false;
    serverAuth = serverAuth == KelAuthState::None ? KelAuthState::Passport : KelAuthState::PassportRenewed;
    retryReason = L"[requested Passport auth]: ";
    return true;
}
