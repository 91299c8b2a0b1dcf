// One HTTP connection, over our own socket or over WinINet, and all that carries from one attempt to the next.
#pragma once

#include "portable/net/kel-socket.h"

#include <ctime>

#include "portable/http/auth/kel-http-auth.h"
#include "portable/http/auth/kel-http-digest.h"
#include "portable/http/kel-http-records.h"
#include "portable/http/kel-http-wininet.h"
#include "portable/net/kel-http-progress.h"

struct KelHttpTarget {
    bool IsSameServer(const KelHttpTarget& other) const {
        return host.CompareNoCase(other.host) == 0 && port == other.port && ssl == other.ssl;
    }

    CKelStringA host;
    int32_t port = 0;
    bool ssl = false;
    bool plainProxyForm = true;  // through a proxy, absolute requests in place of a tunnel
};

struct KelHttpProxy {
    CKelStringA host;  // empty for a direct connection
    int32_t port = 0;
};

enum class KelHttpLogLevel : int32_t { Trouble = 1, Step = 2, Detail = 3 };

// The part of a connection that is plain data, as a new or a reset connection has it.
struct KelHttpConnectionState {
    KelHttpTarget configured;
    KelHttpTarget current;  // another after a redirect; the proxy while a tunnel is set up
    CKelString url;  // as the caller or the location wrote it: narrowed, a character above 0xFF would crack as '?'
    CKelHttpProgress* progress = nullptr;  // not owned
    int32_t attemptLimit = 5;
    int32_t connectTimeOut = 0;
    int32_t ioTimeOut = CKelSocket::kDefaultIoTimeOut;
    CKelString clientCertificateFile;
    bool connected = false;
    bool closeAfterResponse = false;
    int32_t redirectCount = 0;

    CKelString userName;
    CKelString password;
    bool secretsFollowTls = false;
    KelAuthState serverAuth = KelAuthState::None;
    CKelHttpDigestState digest;

    bool useProxy = true;
    bool settingUpTunnel = false;
    KelHttpProxy proxy;
    CKelStringA proxyUserName;
    CKelStringA proxyPassword;
    KelAuthState proxyAuth = KelAuthState::None;
    CKelStringA callersProxyLines;  // the caller's own lines for the proxy, which go only where a proxy reads them

    bool useCookies = false;
    bool keepCookiesInFiles = false;
    CKelHttpFields cookies;
    CKelHttpFields secureCookies;  // marked Secure by a server under TLS, and sent under TLS only
    CKelStringA cookieFileHost;

    bool useWinInet = false;
    CKelString winInetHost;
    bool gaveWinInetServerCredentials = false;
    bool gaveWinInetProxyCredentials = false;
    bool sentWinInetRequestOverTls = false;  // since WinINet last connected for the request through a proxy's tunnel
};

// For one thread. Only the socket's stop flag may be touched by another.
class CKelHttpConnection : public KelHttpConnectionState {
public:
    CKelHttpConnection() = default;
    ~CKelHttpConnection() { CloseQuietly(); }

    void Reset();

    // Takes over the options, whose host, port and SSL flag must be filled in, and connects.
    [[nodiscard]] bool Open(const CKelHttpRequestOptions& options, CKelHttpProgress* listener, KelResult& code,
                            CKelString& text);
    // Chooses the route to the current target. A proxy that fails gives way to a direct connection.
    [[nodiscard]] bool Connect(bool logProxy, bool resetTarget, CKelHttpProgress* listener, KelResult& code,
                               CKelString& text);
    // Takes the same route again, and keeps the authentication states.
    [[nodiscard]] bool Reconnect(KelResult& code, CKelString& text);
    // Always true.
    bool Close(KelResult& code, CKelString& text);
    void CloseQuietly();

    // Forgets the proxy and closes the socket, so that the next connect is direct.
    void DropProxy();
    bool UsesPlainProxy() const { return useProxy && current.plainProxyForm; }

    // Sends the request until its answer is final. True for a 2xx status.
    [[nodiscard]] bool SendAndReceive(const CKelStringA& method, const CKelStringA& target,
                                      CKelHttpTransaction& transaction, bool readToClose, KelResult& code,
                                      CKelString& text);

    // Appends the credentials that the states call for: the server's, and the proxy's where it reads the request.
    [[nodiscard]] bool AddAuthorizationLines(CKelStringA& lines, const CKelStringA& method, const CKelStringA& target,
                                             const KelHttpAuthProgress& auth, KelResult& code, CKelString& text);
    // Takes credentials that the response did not refuse as accepted.
    void AdvanceAuthStates(const CKelHttpTransaction& response);
    // Whether a redirect asks for a Passport sign-in, in a state that heeds it.
    bool IsPassportRedirect(const CKelHttpTransaction& response, CKelHttpChallenges& challenges) const;
    // These three return whether the request is sent again.
    [[nodiscard]] bool OnServerChallenge(const CKelHttpTransaction& response, KelHttpAuthProgress& auth,
                                         CKelString& retryReason, KelResult& code, CKelString& text);
    [[nodiscard]] bool OnProxyChallenge(const CKelHttpTransaction& response, KelHttpAuthProgress& auth,
                                        CKelString& retryReason, KelResult& code, CKelString& text);
    [[nodiscard]] bool OnPassportRedirect(const CKelHttpChallenges& challenges, const CKelStringA& method,
                                          const CKelStringA& target, KelHttpAuthProgress& auth, CKelString& retryReason,
                                          KelResult& code, CKelString& text);

    // With cookie files, the first request to a host reads its file, and a response that changes the jar writes it. The
    // cookies that a server under TLS marks Secure are kept apart, in a file of their own, and go out under TLS only.
    void AddCookieLine(CKelStringA& lines);
    [[nodiscard]] bool TakeCookies(const CKelHttpTransaction& response, KelResult& code, CKelString& text);

    // Waits five seconds for a busy server, and gives the attempt back. Fails when the server's progress text has not
    // changed for three minutes.
    [[nodiscard]] bool KelHttpWaitForProgress(const CKelStringA& news, CKelStringA& lastNews, time_t& lastChange,
                                              int32_t& attempt, KelResult& code, CKelString& text);

    // A failure leaves the part of the file that was written.
    [[nodiscard]] bool ReceiveBodyToFile(const CKelString& path, CKelHttpTransaction& transaction, time_t& lastActivity,
                                         KelResult& code, CKelString& text);
    // A file whose length is not the promised one is a failure.
    [[nodiscard]] bool SendBodyFromFile(CKelFileChunkReader& reader, bool chunked, CKelHttpTransaction& transaction,
                                        time_t& lastActivity, KelResult& code, CKelString& text);

    // Opens the WinINet handles that are missing or belong to another host.
    [[nodiscard]] bool OpenWinInet(KelResult& code, CKelString& text);
    // The proxies of the WinINet session, as WinINet names them ("host:port" for one). Empty when it names none.
    CKelString WinInetProxy() const;
    // Adds what was written to `total`, also after a failure, which names `peer` ("host:port").
    [[nodiscard]] static bool WinInetWriteBody(const CKelInternetHandle& request, const CKelString& peer,
                                               const void* bytes, int32_t count, int64_t& total, KelResult& code,
                                               CKelString& text);

    // Masks the user name and password of every URL in the line.
    void Log(KelHttpLogLevel level, const CKelString& line) const;
    bool IsLogging(KelHttpLogLevel level) const;

    CKelSocket socket;
    CKelInternetHandle winInetSession;
    CKelInternetHandle winInetConnection;

private:
    enum class Route { Connected, Failed, ProxyFailed, HandshakeFailed };

    bool ConnectOwnSocket(bool logProxy, KelResult& code, CKelString& text);
    Route TryRoute(bool firstHandshake, KelResult& code, CKelString& text);
    bool ChooseProxy(KelResult& code, CKelString& text);
    void TakeProxyCredentials();
    bool ConnectSocket(const CKelStringA& host, int32_t port, bool ssl, KelResult& code, CKelString& text);
    bool OpenTunnel(KelResult& code, CKelString& text);
    bool SecureTunnel(bool firstHandshake, KelResult& code, CKelString& text);

    bool AddServerAuthorization(CKelStringA& lines, const CKelStringA& method, const CKelStringA& target,
                                const KelHttpAuthProgress& auth, KelResult& code, CKelString& text);
    bool AddProxyAuthorization(CKelStringA& lines, const KelHttpAuthProgress& auth, KelResult& code,
                               CKelString& text) const;

    bool UsesCookies() const;
    bool UsesCookieFiles() const;

    bool OpenWinInetSession(KelResult& code, CKelString& text);
    bool OpenWinInetConnection(KelResult& code, CKelString& text);
};
