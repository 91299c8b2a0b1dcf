// Secrets over WinINet: on redirects, which the client follows in WinINet's place, through a proxy's tunnel, and what
// Wine's WinINet does with credentials and cookies of its own accord.
#include "tests/portable/http/auth/auth-call.h"

#include "portable/file/kel-chunk-reader.h"
#include "portable/http/proxy/kel-http-proxy.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/peer-environment.h"
#include "tests/support/scarce-address-space.h"
#include "tests/support/scratch-registry.h"
#include "tests/support/temp-folder.h"
#include "tests/support/trusted-root.h"

namespace {

// Added once for the program: other tests change the system's store at the same time.
void TrustRoot() {
    static const TrustedRoot root;
}

}  // namespace

// First, before any call leaves a connection to the server, and to a page that ends its connection, so that each call
// opens a tunnel of its own: in a fresh one Wine's WinINet spoke no TLS before a body that it sent in pieces.
TEST_CASE("over WinINet, an upload through a proxy's tunnel goes over TLS, from memory and from a file") {
    TrustRoot();
    const TempFolder folder;
    CKelFileChunkReader file;
    file.SetPath(folder.Write(L"body", Pattern(70000)).c_str());
    g_HttpProxySettings = {false, true, "127.0.0.1", static_cast<uint16_t>(PeerPort("PROXY_PORT")), "", ""};
    for (const bool fromFile : {false, true}) {
        CAPTURE(fromFile);
        HttpCall call("https://localhost:" + std::to_string(PeerPort("APACHE_TLS_PORT")) + "/echo/fresh",
                      Transport::WinInet);
        call.options.useProxy = true;
        if (fromFile)
            call.transaction.bodySource = &file;
        else
            call.transaction.requestBody = CKelStringA(std::string_view(Pattern(131072)));
        CHECK(call.Perform("POST") == "ok");
        CHECK(call.Header("x-uri") == "/echo/fresh");
        CHECK(call.Body() == Pattern(fromFile ? 70000 : 131072));
    }
    g_HttpProxySettings = {};
}

// Wine's WinINet would send a request on the connection that an earlier one left to the server, past any proxy, so the
// proxy that asks is asked for a server of its own each time.
TEST_CASE("over WinINet, a server through a proxy's tunnel gets no proxy credentials when it asks for them") {
    TrustRoot();
    const CKelStringA user(PeerText("PEER_USER"));
    const CKelStringA password(PeerText("PEER_PASSWORD"));
    const struct {
        const char* port;
        bool internetSettings;  // else the manual proxy
        std::string target;
    } cases[] = {
        {"ASKING_PROXY_PORT", false, ":" + std::to_string(PeerPort("ASKING_SERVER_PORT_1")) + "/"},
        {"ASKING_PROXY_PORT", true, ":" + std::to_string(PeerPort("ASKING_SERVER_PORT_2")) + "/"},
        {"PROXY_PORT", false, ":" + std::to_string(PeerPort("APACHE_TLS_PORT")) + "/ask-proxy"},
        // Its answer has no body, so WinINet lets go of its connection before the client can see that TLS carried it.
        {"PROXY_PORT", false, ":" + std::to_string(PeerPort("ASKING_SERVER_PORT_3")) + "/"},
    };
    for (const auto& c : cases) {
        CAPTURE(std::string(c.port));
        CAPTURE(c.internetSettings);
        const ScratchRegistry registry;
        const auto port = static_cast<uint16_t>(PeerPort(c.port));
        if (c.internetSettings) {
            const wchar_t* const settings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
            registry.SetDword(settings, L"ProxyEnable", 1);
            registry.SetString(settings, L"ProxyServer", L"127.0.0.1:" + std::to_wstring(port));
            g_HttpProxySettings = {true, false, "", 0, user, password};
        } else {
            g_HttpProxySettings = {false, true, "127.0.0.1", port, user, password};
        }
        HttpCall call("https://localhost" + c.target, Transport::WinInet);
        call.options.useProxy = true;
        CHECK(call.Perform() == "7: Server says: Proxy Authentication Required (code 407)");
        CHECK(call.Header("x-got-proxy-authorization") == "");
        CHECK((call.log.find("Supplied proxy authentication") != std::string::npos) ==
              (std::string(c.port) == "ASKING_PROXY_PORT"));
        g_HttpProxySettings = {};
    }
}

// The server asks and ends the connection, so the next attempt opens a tunnel of its own, whose proxy asks too.
TEST_CASE("over WinINet, a proxy's 401 to a later tunnel gets no credentials that the server asked for") {
    TrustRoot();
    AuthCall call("https://localhost:1/", L"user", L"secret");
    call.options.useWinInet = true;
    call.UseProxy(PeerPort("TUNNEL_ONCE_PROXY_PORT"), "", "");
    CHECK(call.Perform() == "7: Connect to Proxy: Server says: Given none (code 401)");
    CHECK_HAS(call.log, "Supplied server authentication");
}

// WinINet lets go of the connection of an answer that leaves nothing to read, and with it of the sign that TLS carried
// it, as it does for the proxy's answer to CONNECT.
TEST_CASE("over WinINet, a server's answer without a body through a proxy's tunnel is the server's") {
    TrustRoot();
    const struct {
        const char* method;
        const char* page;
        std::string outcome;
        int32_t status;
    } cases[] = {
        {"GET", "/status/204", "ok", 204},
        {"GET", "/status/304", "7: Server says: As asked (code 304)", 304},
        {"HEAD", "/hello.txt", "ok", 200},
    };
    for (const auto& c : cases) {
        CAPTURE(std::string(c.method) + " " + c.page);
        g_HttpProxySettings = {false, true, "127.0.0.1", static_cast<uint16_t>(PeerPort("PROXY_PORT")), "", ""};
        HttpCall call("https://localhost:" + std::to_string(PeerPort("APACHE_TLS_PORT")) + c.page, Transport::WinInet);
        call.options.useProxy = true;
        CHECK(call.Perform(c.method) == c.outcome);
        CHECK(call.transaction.status == c.status);
        CHECK(call.Body() == "");
        g_HttpProxySettings = {};
    }
}

TEST_CASE(
    "a location is taken as WinINet would take it, and secrets follow it within their host but out of TLS never") {
    TrustRoot();
    const std::string secure = "https://localhost:" + std::to_string(PeerPort("APACHE_TLS_PORT"));
    const std::string plain = "http://localhost:" + std::to_string(PeerPort("APACHE_PORT"));
    const struct {
        std::string url;
        std::string authorization;
    } cases[] = {
        {secure + "/relative", "Bearer secret"},
        {secure + "/redirect/302?" + secure + "/echo?a=%26", "Bearer secret"},
        {secure + "/redirect/307?" + plain + "/echo?a=%26", ""},
        {plain + "/redirect/302?" + secure + "/echo?a=%26", ""},  // up to TLS, but from another port than 80 to 443
        {plain + "/redirect/302?" + secure + "/redirect/302?" + plain + "/echo?a=%26", ""},
    };
    for (const auto& c : cases) {
        CAPTURE(c.url);
        HttpCall call(c.url, Transport::WinInet);
        call.transaction.headerLines = "Authorization: Bearer secret\r\n";
        CHECK(call.Perform() == "ok");
        CHECK(call.Header("x-uri") == "/echo?a=%26");
        CHECK(call.Header("x-got-authorization") == c.authorization);
    }
}

// Wine's WinINet keeps Basic credentials for the rest of the process, by the Host header, and sends them to that host
// in every request whose call gives no user name of its own. It builds a proxy's CONNECT from the request's lines.
TEST_CASE(
    "over WinINet, Basic credentials go unasked to their host and port in later calls, and into a proxy's CONNECT") {
    const std::string basic = "Basic dXNlcjpzZWNyZXQ=";
    // A host of its own, since the credentials stay for the rest of the process.
    const ScriptedServer server(
        [](const ScriptedRequest& request) {
            return request.Header("Authorization").starts_with("Basic ")
                       ? Answer("200 OK")
                       : Answer("401 Who", "WWW-Authenticate: Basic realm=\"r\"\r\n");
        },
        ScriptedServer::Mode::Ordinary, "127.0.0.3");
    AuthCall given(server.Url("/given"), L"user", L"secret");
    given.options.useWinInet = true;
    REQUIRE(given.Perform() == "ok");

    HttpCall later(server.Url("/later"), Transport::WinInet);
    later.transaction.headerLines = "Authorization: Bearer mine\r\n";
    CHECK(later.Perform() == "ok");
    CHECK(server.Requests().back().Line() == "GET /later HTTP/1.1");
    CHECK(server.Requests().back().Header("Authorization") == basic);

    const ScriptedServer proxy{Answer("502 No")};
    AuthCall tunnelled("https://127.0.0.3:" + std::to_string(server.Port()) + "/", L"", L"");
    tunnelled.options.useWinInet = true;
    tunnelled.UseProxy(proxy.Port(), "", "");
    tunnelled.transaction.headerLines = "Cookie: a=1\r\nProxy-Authorization: Basic eA==\r\n";
    CHECK(tunnelled.Perform() == "7: Connect to Proxy: Server says: No (code 502)");
    REQUIRE(proxy.Requests().size() == 1);
    const ScriptedRequest connect = proxy.Requests().at(0);
    CHECK(connect.Line() == "CONNECT 127.0.0.3:" + std::to_string(server.Port()) + " HTTP/1.1");
    CHECK(connect.Header("Authorization") == basic);
    CHECK(connect.Header("Cookie") == "a=1");
    // The caller's line for the proxy goes only with a plain request, since WinINet chooses which lines go through.
    CHECK(connect.Header("Proxy-Authorization") == "");
}

// Wine's cookie jar takes no notice of Secure.
TEST_CASE("over WinINet, a cookie that TLS set goes out in the clear, where the caller asks for cookies") {
    TrustRoot();
    HttpCall secure("https://localhost:" + std::to_string(PeerPort("APACHE_TLS_PORT")) + "/echo/secure-cookie",
                    Transport::WinInet);
    secure.options.useCookies = true;
    REQUIRE(secure.Perform() == "ok");
    for (const bool cookies : {true, false}) {
        CAPTURE(cookies);
        HttpCall plain("http://localhost:" + std::to_string(PeerPort("APACHE_PORT")) + "/echo", Transport::WinInet);
        plain.options.useCookies = cookies;
        CHECK(plain.Perform() == "ok");
        CHECK(plain.Header("x-got-cookie") == std::string(cookies ? "s=1" : ""));
    }
}

// Through a tunnel the file is read into memory before it goes, and memory may be short where the whole of it is not.
TEST_CASE("over WinINet, an upload through a proxy's tunnel that memory cannot hold fails, and goes out no shorter") {
    TrustRoot();
    constexpr size_t kBodySize = 16 << 20;
    const TempFolder folder;
    CKelFileChunkReader file;
    file.SetPath(folder.Write(L"body", Pattern(kBodySize)).c_str());
    g_HttpProxySettings = {false, true, "127.0.0.1", static_cast<uint16_t>(PeerPort("PROXY_PORT")), "", ""};
    HttpCall call("https://localhost:" + std::to_string(PeerPort("APACHE_TLS_PORT")) + "/echo/fresh",
                  Transport::WinInet);
    call.options.useProxy = true;
    call.transaction.bodySource = &file;
    AssertRecorder recorder;
    std::string outcome;
    {
        const ScarceAddressSpace scarce(kBodySize / 4);
        outcome = call.Perform("POST");
    }
    CHECK(outcome == "9: not enough memory to upload through a proxy's tunnel");
    CHECK(call.Body() == "");
    CHECK(recorder.Take() == "kel-string:1038 kel-string:1118");
    g_HttpProxySettings = {};
}
