// Whole requests: against Apache, directly and through tinyproxy, and for URLs that reach no server.
#include "tests/portable/http/http-call.h"

#include <fstream>
#include <sstream>

#include "portable/file/kel-chunk-reader.h"
#include "portable/http/proxy/kel-http-proxy.h"
#include "tests/support/loopback-listener.h"
#include "tests/support/peer-environment.h"
#include "tests/support/temp-folder.h"

namespace {

std::string Plain(const std::string& target) {
    return "http://localhost:" + std::to_string(PeerPort("APACHE_PORT")) + target;
}

std::string Tls(const std::string& target, const char* port = "APACHE_TLS_PORT") {
    return "https://localhost:" + std::to_string(PeerPort(port)) + target;
}

struct ManualProxy {
    explicit ManualProxy(int port) {
        g_HttpProxySettings.automatic = false;
        g_HttpProxySettings.manual = true;
        g_HttpProxySettings.host = "127.0.0.1";
        g_HttpProxySettings.port = static_cast<uint16_t>(port);
    }
    ~ManualProxy() { g_HttpProxySettings = {}; }
};

std::string ProxyLog() {
    std::ostringstream text;
    text << std::ifstream(PeerText("PROXY_LOG").GetString()).rdbuf();
    return text.str();
}

}  // namespace

TEST_CASE("both transports fetch the same from Apache") {
    const Transport transport = EachTransport();
    const struct {
        const char* method;
        std::string target;
        int status;
        std::string body;
    } cases[] = {
        {"GET", "/hello.txt", 200, "hello\n"},
        {"HEAD", "/hello.txt", 200, ""},
        {"GET", "/chunked?100000", 200, Pattern(100000)},
        {"GET", "/redirect/301?" + Plain("/hello.txt"), 200, "hello\n"},
        {"GET", "/redirect/307?" + Plain("/chunked?5"), 200, Pattern(5)},
        {"GET", "/status/404", 404, "status 404\n"},
    };
    for (const auto& c : cases) {
        INFO(c.target);
        HttpCall call(Plain(c.target), transport);
        const std::string result = call.Perform(c.method);
        CHECK_MESSAGE((result == "ok") == (c.status == 200), result);
        CHECK(call.transaction.status == c.status);
        CHECK((call.Body() == c.body));
    }
}

TEST_CASE("both transports upload the same to Apache") {
    HttpCall call(Plain("/echo?a=b%20c"), EachTransport());
    call.transaction.headerLines = "X-Mine: once\r\n";
    call.transaction.useExpect = true;
    for (const size_t size : {0, 10, 200000}) {
        call.transaction.requestBody = CKelStringA(std::string_view(Pattern(size)));
        CHECK(call.Perform("POST") == "ok");
        CHECK((call.Body() == Pattern(size)));
        CHECK(call.Header("x-got-x-mine") == "once");
        CHECK(call.Header("x-uri") == "/echo?a=b%20c");
    }

    const TempFolder folder;
    CKelFileChunkReader reader;
    reader.SetPath(folder.Write(L"body", Pattern(100000)).c_str());
    call.transaction.Reset();
    call.transaction.bodySource = &reader;
    call.transaction.bodyPrefix = "<";
    call.transaction.bodySuffix = ">";
    CHECK(call.Perform("PUT") == "ok");
    CHECK(call.Header("x-method") == "PUT");
    CHECK((call.Body() == "<" + Pattern(100000) + ">"));
}

TEST_CASE("TLS is spoken to a trusted server only, also after a redirect") {
    for (const std::string& url : {Tls("/hello.txt"), Plain("/to-tls"), Tls("/to-plain")}) {
        HttpCall call(url);
        CHECK(call.Perform() == "ok");
        CHECK(call.Body() == "hello\n");
    }
    HttpCall untrusting(Tls("/hello.txt"), Transport::WinInet);
    const std::string refusal = untrusting.Perform();
    CHECK_MESSAGE(refusal.starts_with("2: "), refusal);
    CHECK(untrusting.Body() == "");

    // Through a tunnel, WinINet has the proxy's answer to tell of as well, and its head, whose framing no body follows.
    for (const char* port : {"PROXY_PORT", "TUNNEL_CODING_PORT", "TUNNEL_BAD_LENGTH_PORT"}) {
        CAPTURE(std::string(port));
        const ManualProxy proxy(PeerPort(port));
        untrusting.options.useProxy = true;
        CHECK(untrusting.Perform() == refusal);
        CHECK(untrusting.Body() == "");
    }
}

// Under TLS 1.3 the server misses or refuses the certificate only after the client's handshake is over. That is no
// dropped connection, on which the request would be sent again.
TEST_CASE("a server that wants a client certificate gets the caller's, and missing or refusing it fails the request") {
    HttpCall call(Tls("/echo", "APACHE_CLIENT_PORT"));
    const std::string peer = "[receiving data localhost:" + std::to_string(PeerPort("APACHE_CLIENT_PORT")) + "]: ";
    const struct {
        const char* certificate;
        std::string failure;
    } refused[] = {
        {nullptr, "7: receiving HTTP header: " + peer + "Client certificate is required for this connection"},
        {"STRANGE_CLIENT_CERTIFICATE",
         "7: receiving HTTP header: SSL read error: " + peer +
             "error:0A000418:SSL routines::tlsv1 alert unknown ca[a000418] (SSL alert number 48)"},
    };
    for (const auto& c : refused) {
        call.options.clientCertificateFile = c.certificate ? PeerText(c.certificate) : CKelString();
        CHECK(call.Perform() == c.failure);
    }
    call.options.clientCertificateFile = PeerText("CLIENT_CERTIFICATE");
    CHECK(call.Perform() == "ok");
    CHECK(call.Header("x-client") == "Test Client");
}

TEST_CASE("secrets follow a redirect within their server, and not to another port or out of TLS") {
    const struct {
        std::string url;
        bool kept;
    } cases[] = {
        {Tls("/redirect/302?" + Tls("/echo")), true},
        {Plain("/redirect/302?" + Tls("/echo")), false},  // up to TLS, but on another port than 443
        {Tls("/redirect/302?" + Plain("/echo")), false},
        {Plain("/redirect/302?" + Tls("/redirect/302?" + Plain("/echo"))), false},
    };
    for (const auto& c : cases) {
        CAPTURE(c.url);
        HttpCall call(c.url);
        call.transaction.headerLines = "authorization: Bearer 1\r\nX-Mine: kept\r\nCookie: a=1\r\n";
        CHECK(call.Perform() == "ok");
        CHECK(call.Header("x-got-authorization") == (c.kept ? "Bearer 1" : ""));
        CHECK(call.Header("x-got-cookie") == (c.kept ? "a=1" : ""));
        CHECK(call.Header("x-got-x-mine") == "kept");
    }

    const ScriptedServer asking{Answer("401 Who", "WWW-Authenticate: Basic realm=\"r\"\r\n")};
    HttpCall call(Tls("/redirect/302?" + asking.Url()));
    call.options.userName = L"user";
    call.options.password = L"secret";
    CHECK(call.Perform() != "ok");
    REQUIRE(!asking.Requests().empty());
    for (const ScriptedRequest& request : asking.Requests())
        CHECK(request.head.find("dXNlcjpzZWNyZXQ") == std::string::npos);
}

TEST_CASE("a TLS body without a length ends with a close between records, and a close within one fails it") {
    const std::string cut =
        "SSL read error: [receiving data localhost:" + std::to_string(PeerPort("RECORD_ENDINGS_PORT")) +
        "]: the connection ended inside a record";
    const struct {
        const char* ending;
        bool whole;
    } cases[] = {
        {"notify", true}, {"close", true}, {"cut-100", false}, {"cut-3", false}, {"cut-5", false},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        INFO(std::string(c.ending));
        HttpCall call(Tls(std::string("/") + c.ending, "RECORD_ENDINGS_PORT"));
        CHECK(call.Perform() == (c.whole ? "ok" : "3: Receiving body: getting tail: " + cut));
        CHECK((call.Body() == (c.whole ? Pattern(16000) : "")));

        call.transaction.body.fileName = folder.Path(L"body").c_str();
        CHECK(call.Perform() == (c.whole ? "ok" : "3: Cannot download file: Downloading file: " + cut));
        if (c.whole)
            CHECK((folder.Read(L"body") == Pattern(16000)));
    }
}

TEST_CASE("over TLS, an answer whose framing is refused is hung up at once") {
    const struct {
        const char* refused;
        std::string failure;
    } cases[] = {
        {"gzip", "7: Unsupported Transfer-Encoding HTTP header: gzip"},
        {"length", "7: Bad Content-Length HTTP header: abc"},
    };
    for (const auto& c : cases) {
        CHECK(HttpCall(Tls(std::string("/held-") + c.refused, "RECORD_ENDINGS_PORT")).Perform() == c.failure);
        HttpCall verdict(Tls("/verdict", "RECORD_ENDINGS_PORT"));
        REQUIRE(verdict.Perform() == "ok");
        CHECK(verdict.Body() == "hung up");
    }
}

TEST_CASE("the manual proxy carries plain requests of both transports") {
    const ManualProxy proxy(PeerPort("PROXY_PORT"));
    // By address, because Wine's WinINet would reuse the direct connection that it keeps to "localhost".
    HttpCall call("http://127.0.0.1:" + std::to_string(PeerPort("APACHE_PORT")) + "/echo", EachTransport());
    call.options.useProxy = true;
    call.transaction.requestBody = "form";
    CHECK(call.Perform("POST") == "ok");
    CHECK(call.Body() == "form");
    CHECK_HAS(call.Header("x-got-via"), "tinyproxy");
}

TEST_CASE("TLS goes through the proxy in a tunnel, and the caller's line for the proxy stays outside") {
    const ManualProxy proxy(PeerPort("PROXY_PORT"));
    HttpCall call(Plain("/redirect/302?" + Tls("/echo")));
    call.options.useProxy = true;
    call.transaction.headerLines = "Proxy-Authorization: Basic Y2FsbGVy\r\n";
    CHECK(call.Perform() == "ok");
    CHECK(call.Header("x-uri") == "/echo");
    CHECK(call.Header("x-got-via") == "");
    CHECK(call.Header("x-got-proxy-authorization") == "");
    CHECK_HAS(ProxyLog(), "CONNECT localhost:" + std::to_string(PeerPort("APACHE_TLS_PORT")) + " HTTP/1.1");
}

// Each proxy sends no body and keeps the line. A client that waited for a body would give up the tunnel when its
// time-out ran out, one that refused its framing would go around the proxy, and one that took the close would end the
// tunnel before its handshake.
TEST_CASE("a tunnel's answer has no body and ends no connection, whatever its head announces") {
    for (const char* port : {"TUNNEL_LENGTH_PORT", "TUNNEL_CHUNKS_PORT", "TUNNEL_CODING_PORT", "TUNNEL_BAD_LENGTH_PORT",
                             "TUNNEL_CLOSE_PORT"}) {
        CAPTURE(std::string(port));
        const ManualProxy proxy(PeerPort(port));
        HttpCall call(Tls("/hello.txt"));
        call.options.useProxy = true;
        CHECK(call.Perform() == "ok");
        CHECK(call.Body() == "hello\n");
        CHECK_MESSAGE(call.log.find("CONNECT proxy error") == std::string::npos, call.log);
    }
}

TEST_CASE("a TLS server that never answers the handshake in a tunnel is not asked again") {
    const ManualProxy proxy(PeerPort("PROXY_PORT"));
    const LoopbackListener silent;
    HttpCall call("https://127.0.0.1:" + std::to_string(silent.Port()) + "/");
    call.options.useProxy = true;
    call.options.ioTimeOut = 1;
    CHECK(call.Perform() == "3: cannot switch to SSL mode: [receiving data 127.0.0.1:" +
                                std::to_string(PeerPort("PROXY_PORT")) + "]: Time out");
    REQUIRE(silent.HasWaiting());
    static_cast<void>(silent.Accept());
    CHECK_FALSE(silent.HasWaiting());
}

TEST_CASE(
    "a proxy that is dead, gives no tunnel or lets the time-out run out gives way to a direct connection, whose "
    "failure names its host") {
    const LoopbackListener dead(LoopbackListener::Mode::Refusing);
    const ScriptedServer failing{Answer("502 No")};
    const ScriptedServer refusing{Answer("403 No")};
    const LoopbackListener silent;
    const auto at = [](const LoopbackListener& proxy) { return "127.0.0.1:" + std::to_string(proxy.Port()) + "]: "; };
    const struct {
        int port;
        std::string url;
        int32_t ioTimeOut;
        std::string reason;
    } cases[] = {
        {dead.Port(), Tls("/hello.txt"), 30, "[connecting " + at(dead) + "Connection refused"},
        {failing.Port(), Tls("/hello.txt"), 30, "Connect to Proxy: Server says: No (status code 502)"},
        {refusing.Port(), Tls("/hello.txt"), 30, "Connect to Proxy: Server says: No (status code 403)"},
        // This server refuses the first handshake, which the proxy's time-out must not keep from being tried again.
        {silent.Port(), Tls("/close", "EVERY_SECOND_PORT"), 1,
         "Connect to Proxy: receiving HTTP header: [receiving data " + at(silent) + "Time out"},
    };
    // No resolver is asked about a label of more than 63 characters.
    const std::string nowhere(64, 'a');
    for (const auto& c : cases) {
        const ManualProxy proxy(c.port);
        HttpCall call(c.url);
        call.options.useProxy = true;
        call.options.ioTimeOut = c.ioTimeOut;
        CHECK(call.Perform() == "ok");
        CHECK_HAS(call.log, "CONNECT proxy error, try direct connection: " + c.reason);

        HttpCall lost("https://" + nowhere + "/");
        lost.options.useProxy = true;
        lost.options.ioTimeOut = c.ioTimeOut;
        CHECK(lost.Perform() == "3: [resolving IP name " + nowhere +
                                    ":443]: Host not found (Server name incorrect or No connection to Internet)");
    }
}

// The server answers every third handshake only: a third try would be answered, as the next call is.
TEST_CASE("a TLS server that refuses the handshake is asked twice, directly or in a tunnel, and not a third time") {
    const ManualProxy proxy(PeerPort("PROXY_PORT"));
    for (const bool tunnel : {false, true}) {
        CAPTURE(tunnel);
        HttpCall call(Tls("/close", "EVERY_THIRD_PORT"));
        call.options.useProxy = tunnel;
        CHECK_HAS(call.Perform(), "7: cannot switch to SSL mode: ");
        CHECK(call.Perform() == "ok");
    }
}

TEST_CASE("a request target starts with a slash, and a line break in a URL never reaches the wire") {
    const Transport transport = EachTransport();
    const ScriptedServer server{Answer("200 OK")};
    for (const std::string& target : {std::string("/a\r\nX: y"), std::string("/a\nb"), std::string("/a\0b", 4)})
        CHECK_HAS(HttpCall(server.Url(target), transport).Perform(), "5: bad URL: ");
    CHECK(HttpCall("ftp://127.0.0.1/a", transport).Perform() == "5: bad URL: ftp://127.0.0.1/a");
    // What follows a port's digits is not dropped.
    const std::string port = std::to_string(server.Port());
    for (const std::string& url : {std::string("http://127.0.0.1:65616/"), "http://127.0.0.1:" + port + "\\x",
                                   "http://127.0.0.1:" + port + "x/y"})
        CHECK(HttpCall(url, transport).Perform() == "5: cannot crack URL " + url);
    // Nor does a blank or a control byte of a host, which would go out in the Host line.
    for (const char* stray : {"\t", " ", "\x01", "\x7f"}) {
        const std::string url = "http://127.0.0.1" + std::string(stray) + ":" + port + "/";
        CHECK(HttpCall(url, transport).Perform() == "5: bad URL: " + url);
    }
    CHECK(server.Requests().empty());

    const struct {
        const char* target;
        const char* line;
    } cases[] = {
        {"?q=1", "GET /?q=1 HTTP/1.1"},
        {"/p?q=1#f?g", "GET /p?q=1 HTTP/1.1"},  // a fragment is the caller's own
        {"/a b?c\td", "GET /a%20b?c%09d HTTP/1.1"},
    };
    for (const auto& c : cases) {
        CHECK(HttpCall(server.Url(c.target), transport).Perform() == "ok");
        CHECK(server.Requests().back().Line() == c.line);
    }
    // No byte stands for these, and a '?' in their place would begin a query.
    HttpCall call(server.Url(), transport);
    call.options.url += L"a\u20ACb?\u0416";
    CHECK(call.Perform() == "ok");
    CHECK(server.Requests().back().Line() == "GET /a%E2%82%ACb?%D0%96 HTTP/1.1");
}

TEST_CASE("a file URL is read whole or not at all") {
    const TempFolder folder;
    HttpCall call("file:///" + Printable(folder.Path()) + "/file");
    CHECK_HAS(call.Perform(), "reading file://: ");
    for (const size_t size : {0, 40000, kKelHttpMemoryBodyLimit}) {
        const std::string bytes = Pattern(size);
        folder.Write(L"file", bytes);
        CHECK(call.Perform() == "ok");
        CHECK((call.Body() == bytes));
    }
    folder.Write(L"file", std::string(kKelHttpMemoryBodyLimit + 1, 'x'));
    CHECK_HAS(call.Perform(), "too long for memory");
    CHECK_FALSE(call.transaction.body.complete);
}
