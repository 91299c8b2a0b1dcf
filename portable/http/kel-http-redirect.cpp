// Follows redirects, and keeps secrets with their host.
#include "portable/http/kel-http-exchange.h"
#include "portable/http/kel-http-target.h"

namespace {

CKelStringA WithoutSecretLines(const CKelStringA& lines) {
    return KelHttpLinesWhere(lines,
                             [](const CKelStringA& name) { return name != "authorization" && name != "cookie"; });
}

}  // namespace

bool KelHttpSecretsFollow(const KelHttpTarget& from, const KelHttpTarget& to, bool underTlsToo) {
    if (from.ssl && !to.ssl)
        return false;
    if (from.ssl && underTlsToo)
        return true;
    const bool upToDefaultTls = !from.ssl && to.ssl && from.port == KelGetDefaultPort(KelUrlScheme::Http) &&
                                to.port == KelGetDefaultPort(KelUrlScheme::Https);
    return from.host.CompareNoCase(to.host) == 0 && (from.port == to.port || upToDefaultTls);
}

bool CKelHttpExchange::FollowRedirect(const CKelString& location, const CKelString& unparsableText) {
    constexpr int32_t kRedirectsLogged = 3;
    if (KelHttpHasLineBreak(location))
        return KelHttpFailBadUrl(location, m_code, m_text);
    CKelUrl url;
    url.SetScheme(KelUrlScheme::Http);
    const bool cracked = url.Crack(location);
    if (cracked && !KelHttpIsWebUrl(url))
        return KelHttpFailBadUrl(location, m_code, m_text);
    if (!cracked || url.GetHostLength() == 0)
        return KelFail(m_code, m_text, KelResult::Protocol, unparsableText);
    if (m_connection.redirectCount++ < kRedirectsLogged)
        m_connection.Log(KelHttpLogLevel::Step, L"Redirecting to " + location);

    KelHttpTarget server = KelHttpServerOf(url);
    if (server.port == 0)
        server.port = KelGetDefaultPort(url.GetScheme());
    m_target = KelHttpRequestTargetOf(url);
    return server.IsSameServer(m_connection.current) || MoveTo(server, location);
}

bool CKelHttpExchange::MoveTo(const KelHttpTarget& server, const CKelString& location) {
    const KelHttpTarget& current = m_connection.current;
    if (!KelHttpSecretsFollow(current, server, m_connection.secretsFollowTls))
        DropSecrets(current.ssl && !server.ssl);
    m_connection.CloseQuietly();
    m_connection.current = server;
    m_connection.url = location;
    if (m_connection.Connect(false, false, m_connection.progress, m_code, m_text))
        return true;
    m_connection.CloseQuietly();
    return KelFailIn(L"when redirecting: ", m_text);
}

void CKelHttpExchange::DropSecrets(bool leavesTls) {
    m_connection.userName.Empty();
    m_connection.password.Empty();
    // The site's file would bring back the cookies that were set under TLS.
    if (leavesTls)
        m_connection.keepCookiesInFiles = false;
    m_headerLines = WithoutSecretLines(m_headerLines);
}
