// The credential lines that each authentication state adds to a request.
#include "portable/http/kel-http-connection.h"
#include "portable/text/kel-crypt.h"
#include "portable/text/kel-string-util.h"
#include "tw-settings.h"

namespace {

constexpr char kServerHeader[] = "Authorization: ";
constexpr char kProxyHeader[] = "Proxy-Authorization: ";
constexpr wchar_t kNtlmTooLong[] = L"NTLM domain, UserID or Password is too long";

CKelStringA BasicLine(const char* header, const CKelStringA& userName, const CKelStringA& password) {
    return header + ("Basic " + KelBase64EncodeString(userName + ":" + password)) + "\r\n";
}

// False when there is no message.
bool AddNtlmLine(const char* header, const CKelStringA& message, CKelStringA& lines) {
    if (message.IsEmpty())
        return false;
    lines += header + ("NTLM " + message) + "\r\n";
    return true;
}

}  // namespace

bool CKelHttpConnection::AddAuthorizationLines(CKelStringA& lines, const CKelStringA& method, const CKelStringA& target,
                                               const KelHttpAuthProgress& auth, KelResult& code, CKelString& text) {
    // The request for a tunnel is read by the proxy, which must not see the server's credentials.
    if (settingUpTunnel)
        return AddProxyAuthorization(lines, auth, code, text);
    return AddServerAuthorization(lines, method, target, auth, code, text) &&
           (!UsesPlainProxy() || AddProxyAuthorization(lines, auth, code, text));
}

bool CKelHttpConnection::AddServerAuthorization(CKelStringA& lines, const CKelStringA& method,
                                                const CKelStringA& target, const KelHttpAuthProgress& auth,
                                                KelResult& code, CKelString& text) {
    if (serverAuth != KelAuthState::None && userName.IsEmpty())
        return KelHttpFailWithoutUserName(L"Server", serverAuth, code, text);
    switch (serverAuth) {
    case KelAuthState::None:
    case KelAuthState::NtlmAccepted:
    case KelAuthState::PassportRenewed:
        return true;
    case KelAuthState::Basic:
        lines += BasicLine(kServerHeader, KelToUtf8(userName), KelToUtf8(password));
        return true;
    case KelAuthState::Digest:
        lines += digest.MakeAuthorization(method, target, userName);
        return true;
    case KelAuthState::NtlmNegotiate:
        return AddNtlmLine(kServerHeader, CKelHttpNtlmState::MakeNegotiate(), lines);
    case KelAuthState::NtlmAnswer:
        return AddNtlmLine(kServerHeader, auth.serverNtlm.MakeAuthenticate(userName, password), lines) ||
               KelFail(code, text, KelResult::Security, kNtlmTooLong);
    case KelAuthState::Passport:
        lines += auth.passportLine;
        return true;
    }
    return KelFail(code, text, KelResult::Security,
                   KelFormat(L"bad auth state %d, report to ", serverAuth) + kSupportAddress);
}

bool CKelHttpConnection::AddProxyAuthorization(CKelStringA& lines, const KelHttpAuthProgress& auth, KelResult& code,
                                               CKelString& text) const {
    lines += callersProxyLines;
    if (proxyAuth != KelAuthState::None && proxyUserName.IsEmpty())
        return KelHttpFailWithoutUserName(L"Proxy", proxyAuth, code, text);
    switch (proxyAuth) {
    case KelAuthState::None:
    case KelAuthState::NtlmAccepted:
        return true;
    case KelAuthState::Basic:
        lines += BasicLine(kProxyHeader, proxyUserName, proxyPassword);
        return true;
    case KelAuthState::NtlmNegotiate:
        return AddNtlmLine(kProxyHeader, CKelHttpNtlmState::MakeNegotiate(), lines);
    case KelAuthState::NtlmAnswer: {
        const CKelStringA answer =
            auth.proxyNtlm.MakeAuthenticate(CKelString(proxyUserName), CKelString(proxyPassword));
        return AddNtlmLine(kProxyHeader, answer, lines) || KelFail(code, text, KelResult::ProxyAuth, kNtlmTooLong);
    }
    default:
        return KelFail(code, text, KelResult::Security,
                       KelFormat(L"bad Proxy Auth state %d, report to ", proxyAuth) + kSupportAddress);
    }
}

void CKelHttpConnection::AdvanceAuthStates(const CKelHttpTransaction& response) {
    if (proxyAuth == KelAuthState::NtlmAnswer && response.status != kKelHttpProxyAuthRequired)
        proxyAuth = KelAuthState::NtlmAccepted;
    if (settingUpTunnel)
        return;
    if (serverAuth == KelAuthState::NtlmAnswer && response.status != kKelHttpUnauthorized &&
        response.status != kKelHttpForbidden)
        serverAuth = KelAuthState::NtlmAccepted;
    if (serverAuth == KelAuthState::PassportRenewed && response.IsSuccess())
        serverAuth = KelAuthState::Passport;
}
