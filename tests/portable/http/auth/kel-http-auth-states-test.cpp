// The authentication states, against answers that no sound peer gives on request.
#include "tests/portable/http/auth/auth-call.h"

#include "portable/http/kel-http-connection.h"
#include "tests/support/scratch-registry.h"
#include "tw-settings.h"

namespace {

// Its target name is "D".
const std::string kNtlmChallenge = "NTLM TlRMTVNTUAACAAAAAgACACAAAAABAgAAASNFZ4mrze9EAA==";
const std::string kSupport = Printable(kSupportAddress);

ScriptedReply Ask(const std::string& challenge) {
    return Answer("401 No", "WWW-Authenticate: " + challenge + "\r\n");
}

ScriptedReply AskAsProxy(const std::string& challenge) {
    return Answer("407 No", "Proxy-Authenticate: " + challenge + "\r\n");
}

ScriptedReply RedirectTo(const std::string& url) {
    return Answer("302 Found", "Location: " + url + "\r\n");
}

// The start of each request's header, enough to tell the NTLM messages apart, followed by '|'.
std::string Sent(const ScriptedServer& server, const char* header) {
    std::string sent;
    for (const ScriptedRequest& request : server.Requests())
        sent += request.Header(header).substr(0, 17) + "|";
    return sent;
}

}  // namespace

TEST_CASE("a server's challenge that cannot be met ends the request with its reason") {
    const struct {
        std::vector<ScriptedReply> replies;
        std::string failure;
    } cases[] = {
        {{Answer("403 No")}, "7: Server says: No (status code 403)"},
        {{Ask("Basic realm")}, "7: Server says: No (status code 401); auth: bad = after name"},
        {{Ask("Negotiate")}, "2: Auth method not supported: Negotiate, Error: Server says: No (status code 401)"},
        {{Ask("Passport1.4 lc=1")}, "2: Incorrect Windows Live/MS Passport UserID or Password"},
        {{Ask("NTLM")}, "2: empty NTLM method"},
        {{Ask("Digest nonce=n"), Ask("NTLM")}, "2: NTLM auth got into bad state 2, report to " + kSupport},
        {{Ask("NTLM"), Ask(kNtlmChallenge), Answer("403 No", "WWW-Authenticate: NTLM\r\n")},
         "2: Incorrect NTLM Auth UserID or Password: Server says: No (status code 403)"},
        {{Ask("Digest nonce=n,stale=true")},
         "7: [Digest auth stale nonce]: ; Too many send-receive attempts, please report to " + kSupport},
    };
    for (const auto& c : cases) {
        const ScriptedServer server(c.replies);
        CHECK(AuthCall(server.Url(), L"u", L"p").Perform() == c.failure);
    }
}

TEST_CASE("a proxy's challenge that cannot be met ends the request with its reason") {
    const ScriptedReply same = RedirectTo("http://127.0.0.1:1/");
    const struct {
        std::vector<ScriptedReply> replies;
        const char* userName;
        std::string failure;
    } cases[] = {
        {{Answer("407 No")}, "u", "1: Server says: No (status code 407); proxy header: no auth header"},
        {{AskAsProxy("NTLM"), AskAsProxy("NTLM AAAA")}, "u", "1: returned Type2 is too short"},
        {{same, same, same, AskAsProxy("NTLM"), AskAsProxy(kNtlmChallenge)},
         "u",
         "1: Bad NTLM Proxy Authentication (NTLM-1)"},
        {{AskAsProxy("Basic")}, "", "2: Proxy requests authentication 1, but you have not provided even UserID"},
    };
    for (const auto& c : cases) {
        const ScriptedServer proxy(c.replies);
        AuthCall call("http://127.0.0.1:1/", L"", L"");
        call.UseProxy(proxy.Port(), c.userName, "p");
        CHECK(call.Perform() == c.failure);
    }
}

TEST_CASE("names too long for NTLM fail the request, and no answer is sent") {
    const CKelString longName(L'u', 500);
    const ScriptedServer server{Ask("NTLM"), Ask(kNtlmChallenge), Answer("200 OK")};
    CHECK(AuthCall(server.Url(), longName, L"p").Perform() == "2: NTLM domain, UserID or Password is too long");

    const ScriptedServer proxy{AskAsProxy("NTLM"), AskAsProxy(kNtlmChallenge), Answer("200 OK")};
    AuthCall call(server.Url(), L"", L"");
    call.UseProxy(proxy.Port(), CKelStringA(longName), "p");
    CHECK(call.Perform() == "1: NTLM domain, UserID or Password is too long");
    CHECK(server.Requests().size() + proxy.Requests().size() == 4);
}

TEST_CASE("Basic credentials go to a server in UTF-8, to a proxy as they are, and to no log") {
    const ScriptedServer proxy{AskAsProxy("Basic"), Ask("Basic"), Answer("200 OK")};
    AuthCall call("http://127.0.0.1:1/", L"\u00FC", L"\r\n");
    call.UseProxy(proxy.Port(), "\xFC", "p");
    CHECK(call.Perform() == "ok");
    CHECK(Sent(proxy, "Authorization") == "||Basic w7w6DQo=|");
    CHECK(Sent(proxy, "Proxy-Authorization") == "|Basic /Dpw|Basic /Dpw|");
    CHECK(call.log.find("w7w6DQo") == std::string::npos);
    CHECK(call.log.find("/Dpw") == std::string::npos);
}

TEST_CASE("a stale nonce is replaced, but not for ever") {
    const ScriptedServer server{Ask("Digest nonce=old"), Ask("Digest nonce=new,stale=true")};
    CKelHttpConnection connection;
    connection.configured = {"127.0.0.1", server.Port()};
    connection.useProxy = false;
    connection.userName = L"u";
    connection.attemptLimit = 100;
    CKelHttpTransaction transaction;
    KelResult code = KelResult::Ok;
    CKelString text;
    CHECK_FALSE(connection.SendAndReceive("GET", "/", transaction, true, code, text));
    CHECK(code == KelResult::Security);
    CHECK(text == L"Digest authentication failed due to everlasting nonce expiration");
    REQUIRE(server.Requests().size() == 6);
    CHECK_HAS(server.Requests()[2].Header("Authorization"), "nonce=\"new\"");
}

TEST_CASE("a connection that NTLM has admitted sends nothing more until it is asked again") {
    for (const bool asProxy : {false, true}) {
        const auto ask = asProxy ? AskAsProxy : Ask;
        std::vector<ScriptedReply> replies;
        const ScriptedServer peer([&, next = 0](const ScriptedRequest&) mutable { return replies.at(next++); });
        replies = {ask("NTLM"), ask(kNtlmChallenge), RedirectTo(peer.Url("/next")), ask("NTLM"), Answer("200 OK")};
        AuthCall call(peer.Url(), L"u", L"p");
        if (asProxy)
            call.UseProxy(peer.Port(), "u", "p");
        CHECK(call.Perform() == "ok");
        CHECK(Sent(peer, asProxy ? "Proxy-Authorization" : "Authorization") ==
              "|NTLM TlRMTVNTUAAB|NTLM TlRMTVNTUAAD||NTLM TlRMTVNTUAAB|");
    }
}

TEST_CASE("a proxy that refuses us or offers no known method is dropped, and its credentials with it") {
    const struct {
        const char* challenge;
        const char* reason;
    } cases[] = {
        {"Basic", "Incorrect Proxy Basic Authentication Credentials"},
        {"Digest nonce=n", "Proxy Auth method not supported: Digest nonce=n, Error: "},
    };
    for (const auto& c : cases) {
        const ScriptedServer proxy{AskAsProxy(c.challenge)};
        const ScriptedServer server{Answer("200 OK")};
        AuthCall call(server.Url(), L"", L"");
        call.UseProxy(proxy.Port(), "u", "p");
        CHECK(call.Perform() == "ok");
        CHECK_HAS(call.log, "HTTP proxy error, try direct connection: " + std::string(c.reason));
        CHECK(Sent(server, "Proxy-Authorization") == "|");
    }
}

TEST_CASE("proxy credentials go to a proxy that asks for them, and to no server that asks") {
    const Transport transport = EachTransport();
    const std::string credentials = "Basic cHU6UFBBU1M";
    const ScriptedServer server{AskAsProxy("Basic")};
    const ScriptedServer proxy([&](const ScriptedRequest& request) {
        return request.Header("Proxy-Authorization").starts_with(credentials) ? Answer("200 OK") : AskAsProxy("Basic");
    });
    for (const bool proxied : {true, false}) {
        CAPTURE(proxied);
        AuthCall call(server.Url(), L"", L"");
        call.options.useWinInet = transport == Transport::WinInet;
        if (proxied)
            call.UseProxy(proxy.Port(), "pu", "PPASS");
        else
            g_HttpProxySettings = {true, false, "", 0, "pu", "PPASS"};
        const std::string result = call.Perform();
        CHECK_MESSAGE((result == "ok") == proxied, result);
    }
    CHECK(Sent(proxy, "Proxy-Authorization").ends_with(credentials + "|"));
    CHECK(Sent(server, "Proxy-Authorization") == std::string(server.Requests().size(), '|'));
}

// Our own sockets read no list of the hosts that go past the proxy.
TEST_CASE("over WinINet, a server that a redirect reaches past the proxy gets no proxy credentials when it asks") {
    const ScriptedServer server({AskAsProxy("Basic")}, "127.0.0.2");
    const ScriptedServer proxy{RedirectTo(server.Url())};
    const ScratchRegistry registry;
    const wchar_t* const settings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    registry.SetDword(settings, L"ProxyEnable", 1);
    registry.SetString(settings, L"ProxyServer", L"127.0.0.1:" + std::to_wstring(proxy.Port()));
    registry.SetString(settings, L"ProxyOverride", L"127.0.0.2");
    AuthCall call("http://127.0.0.3:1/", L"", L"");
    call.options.useWinInet = true;
    g_HttpProxySettings = {true, false, "", 0, "pu", "PPASS"};
    CHECK(call.Perform() == "7: Server says: No (code 407)");
    CHECK(proxy.Requests().size() == 1);
    CHECK(Sent(server, "Proxy-Authorization") == std::string(server.Requests().size(), '|'));
}

TEST_CASE("a redirect to another port carries no credentials, unasked or asked") {
    const struct {
        std::vector<ScriptedReply> first;  // before its redirect
        std::vector<ScriptedReply> other;
    } cases[] = {
        {{Ask("Basic")}, {Answer("200 OK")}},
        {{Ask("Basic")}, {Ask("Basic")}},
        {{Ask("Digest realm=r,nonce=n")}, {Ask("Digest realm=r,nonce=n")}},
        {{Ask("NTLM"), Ask(kNtlmChallenge)}, {Ask("NTLM"), Ask(kNtlmChallenge)}},
    };
    for (const auto& c : cases) {
        const ScriptedServer other(c.other);
        std::vector<ScriptedReply> replies = c.first;
        replies.push_back(RedirectTo(other.Url()));
        const ScriptedServer server(replies);
        static_cast<void>(AuthCall(server.Url(), L"u", L"p").Perform());
        CAPTURE(Sent(server, "Authorization"));
        CHECK_FALSE(server.Requests().back().Header("Authorization").empty());
        REQUIRE_FALSE(other.Requests().empty());
        CHECK(Sent(other, "Authorization") == std::string(other.Requests().size(), '|'));
    }
}

TEST_CASE("the request for a tunnel never carries the server's credentials, even when the proxy asks for them") {
    const ScriptedServer proxy{Ask("Basic"), RedirectTo("https://127.0.0.1:1/"), Ask("Digest nonce=n")};
    AuthCall call("http://127.0.0.1:1/", L"u", L"p");
    call.UseProxy(proxy.Port(), "", "");
    CHECK_HAS(call.Perform(), "when redirecting: ");
    CHECK_HAS(call.log, "Connect to Proxy: Server says: No (status code 401)");
    CHECK(Sent(proxy, "Authorization") == "|Basic dTpw||");
}
