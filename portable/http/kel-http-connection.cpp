// Finds the route to the target over our own socket: direct, through a plain proxy or through a tunnel.
#include "portable/http/kel-http-connection.h"

#include "portable/http/kel-http-log.h"
#include "portable/http/kel-http-target.h"
#include "portable/http/proxy/kel-http-proxy.h"

namespace {

// The URL that the proxy script is given. A script may come from the network, and can carry what it sees out through
// its name lookups, so it sees no more of a request than its proxy would: of a plain one the target that a plain proxy
// reads, and of one under TLS only the server that the tunnel names; never a user name or password. The server is
// written as browsers write it, for whom scripts are written: the scheme that is really used, and a port only when it
// is not the scheme's own.
CKelStringA ScriptUrlOf(const CKelString& url, const KelHttpTarget& server) {
    CKelStringA seen = (server.ssl ? "https://" : "http://") + server.host;
    if (server.port != KelGetDefaultPort(server.ssl ? KelUrlScheme::Https : KelUrlScheme::Http))
        seen.AppendFormat(":%d", server.port);
    CKelUrl cracked;
    if (server.ssl || !cracked.Crack(url))
        return seen + "/";
    return seen + KelHttpRequestTargetOf(cracked);
}

}  // namespace

void CKelHttpConnection::Reset() {
    static_cast<KelHttpConnectionState&>(*this) = KelHttpConnectionState();
    socket.Reset(true);
    winInetConnection.Close();
    winInetSession.Close();
}

bool CKelHttpConnection::Open(const CKelHttpRequestOptions& options, CKelHttpProgress* listener, KelResult& code,
                              CKelString& text) {
    configured = {options.host, options.port, options.ssl, options.plainProxyForm};
    url = options.url;
    userName = options.userName;
    password = options.password;
    secretsFollowTls = options.secretsFollowTls;
    useCookies = options.useCookies;
    keepCookiesInFiles = options.keepCookiesInFiles;
    useWinInet = options.useWinInet;
    useProxy = options.useProxy;
    connectTimeOut = options.connectTimeOut;
    ioTimeOut = options.ioTimeOut;
    clientCertificateFile = options.clientCertificateFile;
    return Connect(true, true, listener, code, text);
}

bool CKelHttpConnection::Connect(bool logProxy, bool resetTarget, CKelHttpProgress* listener, KelResult& code,
                                 CKelString& text) {
    connected = false;
    if (configured.host.IsEmpty())
        return KelFail(code, text, KelResult::BadInput, L"cannot connect to host with empty name");
    progress = listener;
    if (resetTarget)
        current = configured;
    settingUpTunnel = closeAfterResponse = false;
    proxyAuth = KelAuthState::None;
    redirectCount = 0;
    cookies.RemoveAll();
    secureCookies.RemoveAll();
    cookieFileHost.Empty();
    gaveWinInetServerCredentials = gaveWinInetProxyCredentials = false;

    if (useWinInet)
        CloseQuietly();
    connected = useWinInet ? OpenWinInet(code, text) : ConnectOwnSocket(logProxy, code, text);
    return connected;
}

bool CKelHttpConnection::Reconnect(KelResult& code, CKelString& text) {
    if (proxy.host.IsEmpty()) {
        connected = ConnectSocket(current.host, current.port, current.ssl, code, text);
    } else {
        connected = ConnectSocket(proxy.host, proxy.port, false, code, text) &&
                    (current.plainProxyForm || (OpenTunnel(code, text) && SecureTunnel(true, code, text)));
    }
    return connected;
}

bool CKelHttpConnection::Close(KelResult& code, CKelString& text) {
    socket.Close(false, code, text);
    winInetConnection.Close();
    winInetSession.Close();
    connected = false;
    return true;
}

void CKelHttpConnection::CloseQuietly() {
    KelResult code = KelResult::Ok;
    CKelString text;
    Close(code, text);
}

void CKelHttpConnection::DropProxy() {
    proxy = {};
    useProxy = false;
    socket.CloseQuietly();
}

// Any line may quote a URL: a location, a server's text or an error that names one.
void CKelHttpConnection::Log(KelHttpLogLevel level, const CKelString& line) const {
    if (progress)
        progress->Log(static_cast<int32_t>(level), KelHttpMaskUrlCredentials(line));
}

bool CKelHttpConnection::IsLogging(KelHttpLogLevel level) const {
    return progress && progress->IsLogging(static_cast<int32_t>(level));
}

// Each of the two repeats happens once: a dropped proxy is not chosen again, and there are two kinds of handshake.
bool CKelHttpConnection::ConnectOwnSocket(bool logProxy, KelResult& code, CKelString& text) {
    bool firstHandshake = true;
    for (Route route; (route = TryRoute(firstHandshake, code, text)) != Route::Connected;) {
        if (route == Route::ProxyFailed) {
            Log(KelHttpLogLevel::Trouble, L"CONNECT proxy error, try direct connection: " + text);
            DropProxy();
            continue;
        }
        CloseQuietly();
        // A handshake that ran out of time would run out again, and the close keeps that it did.
        if (route == Route::Failed || socket.HasTimedOut() || !std::exchange(firstHandshake, false))
            return false;
    }
    serverAuth = KelAuthState::None;
    if (logProxy && useProxy) {
        Log(KelHttpLogLevel::Step, KelFormat(L"Using proxy %S:%d http-style=%d", proxy.host.GetString(), proxy.port,
                                             configured.plainProxyForm));
    }
    return true;
}

CKelHttpConnection::Route CKelHttpConnection::TryRoute(bool firstHandshake, KelResult& code, CKelString& text) {
    if (!ChooseProxy(code, text))
        return Route::ProxyFailed;
    if (proxy.host.IsEmpty()) {
        DropProxy();
        return ConnectSocket(current.host, current.port, current.ssl, code, text) ? Route::Connected : Route::Failed;
    }
    if (!ConnectSocket(proxy.host, proxy.port, false, code, text))
        return Route::ProxyFailed;
    if (current.plainProxyForm)
        return Route::Connected;
    if (!OpenTunnel(code, text)) {
        KelFailIn(L"Connect to Proxy: ", text);
        return Route::ProxyFailed;
    }
    return SecureTunnel(firstHandshake, code, text) ? Route::Connected : Route::HandshakeFailed;
}

bool CKelHttpConnection::ChooseProxy(KelResult& code, CKelString& text) {
    const CKelHttpProxySettings& settings = g_HttpProxySettings;
    if (KelIsPrivateAddress(current.host))
        DropProxy();
    if (!useProxy)
        return true;
    TakeProxyCredentials();
    if (settings.automatic) {
        return KelGetProxyForUrl(current.host, current.port, ScriptUrlOf(url, current), proxy.host, proxy.port,
                                 proxyUserName, proxyPassword, code, text);
    }
    if (settings.manual)
        proxy = {settings.host, settings.port};
    return true;
}

void CKelHttpConnection::TakeProxyCredentials() {
    const CKelHttpProxySettings& settings = g_HttpProxySettings;
    if (settings.automatic || settings.manual) {
        proxyUserName = settings.userName;
        proxyPassword = settings.password;
    }
}

// A socket forgets its settings whenever it closes.
bool CKelHttpConnection::ConnectSocket(const CKelStringA& host, int32_t port, bool ssl, KelResult& code,
                                       CKelString& text) {
    socket.CloseQuietly();
    socket.SetTimeOuts(connectTimeOut, ioTimeOut);
    socket.SetProgress(progress);
    socket.SetClientCertificateFile(clientCertificateFile);
    return socket.Connect(host, port, ssl, code, text);
}

// For the time of the CONNECT request, the proxy takes the target's place.
bool CKelHttpConnection::OpenTunnel(KelResult& code, CKelString& text) {
    const KelHttpProxy savedProxy = std::exchange(proxy, {});
    const KelHttpTarget savedConfigured = std::exchange(configured, {savedProxy.host, savedProxy.port, false, false});
    const KelHttpTarget savedCurrent = current;
    useProxy = false;
    settingUpTunnel = true;

    CKelHttpTransaction request;
    request.headerLines = "Proxy-Connection: Keep-Alive\r\n";
    const CKelStringA target = KelFormat("%s:%d", savedCurrent.host.GetString(), savedCurrent.port);
    const bool opened = SendAndReceive("CONNECT", target, request, false, code, text);

    settingUpTunnel = false;
    useProxy = true;
    proxy = savedProxy;
    configured = savedConfigured;
    current = savedCurrent;
    return opened;
}

bool CKelHttpConnection::SecureTunnel(bool firstHandshake, KelResult& code, CKelString& text) {
    return !current.ssl || socket.StartSsl(current.host, firstHandshake, clientCertificateFile, code, text);
}
