// Authentication against peers that check it: Apache httpd, tinyproxy, and an NTLM peer.
#include "tests/portable/http/auth/auth-call.h"
#include "tests/support/peer-environment.h"
#include "tests/support/trusted-root.h"

namespace {

std::string Url(const std::string& scheme, const char* portName, const char* target) {
    return scheme + "://localhost:" + std::to_string(PeerPort(portName)) + target;
}

AuthCall CallAsUser(const std::string& url) {
    return {url, PeerText("PEER_USER"), PeerText("PEER_PASSWORD")};
}

void UseProxyAsUser(AuthCall& call, const char* portName) {
    call.UseProxy(PeerPort(portName), CKelStringA(PeerText("PEER_USER")), CKelStringA(PeerText("PEER_PASSWORD")));
}

}  // namespace

TEST_CASE("a server admits the right credentials and receives the body, and wrong ones fail with their reason") {
    const struct {
        const char* port;
        const char* target;
        const char* answer;
        const char* method;
        int state;
    } cases[] = {
        {"APACHE_PORT", "/basic/echo", "body", "Basic auth", 1},
        {"APACHE_PORT", "/digest/echo?a=b,c", "body", "Digest auth", 2},
        {"NTLM_PORT", "/page", "/page 4", "NTLM Auth", 3},
    };
    for (const auto& c : cases) {
        AuthCall call = CallAsUser(Url("http", c.port, c.target));
        call.transaction.requestBody = "body";
        CHECK(call.Perform("POST") == "ok");
        CHECK(call.Body() == c.answer);

        call.options.password += L"!";
        CHECK(call.Perform() == "2: Incorrect " + std::string(c.method) +
                                    " UserID or Password: Server says: Unauthorized (status code 401)");
        call.options.userName.Empty();
        CHECK(call.Perform() == "2: Server requests authentication " + std::to_string(c.state) +
                                    ", but you have not provided even UserID");
    }
}

// WinINet answers the challenge itself, and Wine's has no Digest.
TEST_CASE("over WinINet, a server that asks for Basic admits us, and one that asks for Digest does not") {
    const struct {
        const char* target;
        std::string result;
    } cases[] = {
        {"/basic/echo", "ok"},
        {"/digest/echo", "2: Server says: Unauthorized (code 401)"},
    };
    for (const auto& c : cases) {
        AuthCall call = CallAsUser(Url("http", "APACHE_PORT", c.target));
        call.options.useWinInet = true;
        call.transaction.requestBody = "body";
        CHECK(call.Perform("POST") == c.result);
        if (c.result == "ok")
            CHECK(call.Body() == "body");
    }
}

TEST_CASE("an upload that waits for the server's leave keeps the connection of its NTLM challenge") {
    AuthCall call = CallAsUser(Url("http", "NTLM_PORT", "/upload"));
    call.transaction.requestBody = CKelStringA('x', 65536);
    call.transaction.useExpect = true;
    CHECK(call.Perform("POST") == "ok");
    CHECK(call.Body() == "/upload 65536");
}

TEST_CASE("a proxy admits us, plainly and to a tunnel, and then the server does") {
    const std::string plain = Url("http", "APACHE_PORT", "/digest/hello.txt");
    const std::string secure = Url("https", "APACHE_TLS_PORT", "/digest/hello.txt");
    const struct {
        const char* proxy;
        std::string url;
        std::string answer;
    } cases[] = {
        {"PROXY_PORT", plain, "hello\n"},
        {"PROXY_PORT", secure, "hello\n"},
        {"NTLM_PROXY_PORT", plain, plain + " 0"},
        {"NTLM_PROXY_PORT", secure, "hello\n"},
    };
    for (const auto& c : cases) {
        AuthCall call = CallAsUser(c.url);
        UseProxyAsUser(call, c.proxy);
        CHECK(call.Perform() == "ok");
        CHECK(call.Body() == c.answer);
        CHECK_HAS(call.log, "Using proxy");
        CHECK_MESSAGE(!call.WentDirect(), call.log);
    }
}

TEST_CASE("the proxy's credentials do not travel through its tunnel") {
    AuthCall call = CallAsUser(Url("https", "APACHE_TLS_PORT", "/basic/echo"));
    UseProxyAsUser(call, "PROXY_PORT");
    CHECK(call.Perform() == "ok");
    CHECK_HAS(call.Header("x-got-authorization"), "Basic ");
    CHECK(call.Header("x-got-proxy-authorization").empty());
}

// Wine's WinINet opens the tunnel itself, and answers both challenges with what the client gave it.
TEST_CASE("over WinINet, a proxy admits us to its tunnel, and the server through it then does") {
    const TrustedRoot root;
    AuthCall call = CallAsUser(Url("https", "APACHE_TLS_PORT", "/basic/echo"));
    UseProxyAsUser(call, "PROXY_PORT");
    call.options.useWinInet = true;
    call.transaction.requestBody = "body";
    CHECK(call.Perform("POST") == "ok");
    CHECK(call.Body() == "body");
    CHECK_HAS(call.log, "Supplied proxy authentication for WinInet");
    CHECK_HAS(call.Header("x-got-authorization"), "Basic ");
    CHECK(call.Header("x-got-proxy-authorization").empty());
}

TEST_CASE("a proxy that refuses our NTLM answer is passed over") {
    const struct {
        std::string url;
        std::string logged;
    } cases[] = {
        {Url("http", "APACHE_PORT", "/hello.txt"), "HTTP proxy error, try direct connection: "},
        {Url("https", "APACHE_TLS_PORT", "/hello.txt"),
         "CONNECT proxy error, try direct connection: Connect to Proxy: "},
    };
    for (const auto& c : cases) {
        AuthCall call = CallAsUser(c.url);
        UseProxyAsUser(call, "NTLM_PROXY_PORT");
        g_HttpProxySettings.password += "!";
        CHECK(call.Perform() == "ok");
        CHECK(call.Body() == "hello\n");
        CHECK_HAS(call.log, c.logged + "Incorrect NTLM Proxy Authentication Credentials (NTLM-2)");
    }
}
