// What a proxy's challenge leads to, in each state.
#include "portable/http/kel-http-connection.h"

namespace {

// Each step returns whether the request is sent again.
struct ProxyChallenge {
    bool Answer() {
        const CKelStringA header = response.GetHeader("proxy-authenticate");
        KelAuthMethod method = KelAuthMethod::None;
        if (!KelHttpParseAuthHeader(header, challenges, method, code, text))
            return Fail(response.ServerSays() + L"; proxy header: " + text);
        if (method == KelAuthMethod::Basic)
            return AnswerBasic();
        if (method == KelAuthMethod::Ntlm)
            return AnswerNtlm();
        return GiveUpProxy(L"Proxy Auth method not supported: " + CKelString(header) + L", Error: " +
                           response.ServerSays());
    }

    bool AnswerBasic() {
        if (connection.proxyAuth == KelAuthState::Basic)
            return GiveUpProxy(L"Incorrect Proxy Basic Authentication Credentials");
        Log(L"Basic authentication requested by " + CKelString(connection.settingUpTunnel
                                                                   ? "HTTP proxy " + connection.current.host
                                                                   : "Connect proxy " + connection.proxy.host));
        connection.proxyAuth = KelAuthState::Basic;
        return true;
    }

    bool AnswerNtlm() {
        switch (connection.proxyAuth) {
        case KelAuthState::None:
        case KelAuthState::Basic:
            Log(L"Proxy NTLM auth negotiation started by " + CKelString(connection.current.host));
            return EnterNtlm(KelAuthState::NtlmNegotiate, L"Bad NTLM Proxy Authentication (NTLM-0)");
        case KelAuthState::NtlmNegotiate:
            if (!auth.proxyNtlm.ReadChallenge(challenges, text))
                return Fail(text);
            Log(L"Proxy NTLM auth domain: " + auth.proxyNtlm.GetTargetName());
            return EnterNtlm(KelAuthState::NtlmAnswer, L"Bad NTLM Proxy Authentication (NTLM-1)");
        case KelAuthState::NtlmAnswer:
            return GiveUpProxy(L"Incorrect NTLM Proxy Authentication Credentials (NTLM-2)");
        case KelAuthState::NtlmAccepted:
            Log(L"Proxy NTLM auth requested again");
            return EnterNtlm(KelAuthState::NtlmNegotiate, L"Bad NTLM Proxy Authentication (NTLM-3)");
        default:
            return GiveUpProxy(KelHttpBadNtlmStateText(connection.proxyAuth));
        }
    }

    bool EnterNtlm(KelAuthState state, const wchar_t* whenOutOfAttempts) {
        connection.proxyAuth = state;
        return !auth.onLastAttempt || Fail(whenOutOfAttempts);
    }

    // While a tunnel is set up there is no proxy to drop: its request fails, and the connection goes direct.
    bool GiveUpProxy(const CKelString& reason) {
        if (connection.proxy.host.IsEmpty())
            return Fail(reason);
        text = reason;
        auth.dropProxy = true;
        retryReason = L"[drop proxy]: ";
        return true;
    }

    bool Fail(const CKelString& reason) { return KelFail(code, text, KelResult::ProxyAuth, reason); }
    void Log(const CKelString& line) const { connection.Log(KelHttpLogLevel::Step, line); }

    CKelHttpConnection& connection;
    const CKelHttpTransaction& response;
    KelHttpAuthProgress& auth;
    CKelString& retryReason;
    KelResult& code;
    CKelString& text;
    CKelHttpChallenges challenges = {};
};

}  // namespace

bool CKelHttpConnection::OnProxyChallenge(const CKelHttpTransaction& response, KelHttpAuthProgress& auth,
                                          CKelString& retryReason, KelResult& code, CKelString& text) {
    return ProxyChallenge{*this, response, auth, retryReason, code, text}.Answer();
}
