// What the client does about an answer: repeats, waits, redirects and refusals, and what it logs of them.
#include "tests/portable/http/auth/auth-call.h"

#include <set>

#include "portable/file/kel-chunk-reader.h"
#include "portable/http/kel-http-connection.h"
#include "portable/http/kel-http-target.h"
#include "portable/http/proxy/kel-http-proxy.h"
#include "tests/support/loopback-listener.h"
#include "tests/support/temp-folder.h"
#include "tw-settings.h"

namespace {

using Then = ScriptedReply::Then;

const ScriptedReply kHangUp = {"", Then::Close};
const ScriptedReply kReset = {"", Then::Reset};
const ScriptedReply kHello = Answer("200 OK", "", "hello");

ScriptedReply RedirectTo(const std::string& location, const std::string& status = "302 Found") {
    return Answer(status, "Location: " + location + "\r\n");
}

}  // namespace

TEST_CASE("a status that is no success fails with its code, or with the verdict of our own server") {
    const Transport transport = EachTransport();
    const struct {
        ScriptedReply reply;
        std::string failure;
        std::string winInet = {};  // where Wine's WinINet, which drops the zeros in front of a code, fails otherwise
    } cases[] = {
        {Answer("304 Same"), "7: Server says: Same ("},
        // These have no body, whatever their heads announce, and the server sends none.
        {{"HTTP/1.1 304 Same\r\nContent-Length: 5\r\n\r\n"}, "7: Server says: Same ("},
        {{"HTTP/1.1 304 Same\r\nTransfer-Encoding: gzip\r\n\r\n"}, "7: Server says: Same ("},
        // A code of no class is no success, and its body is framed as any other's.
        {{"HTTP/1.1 042 Odd\r\nContent-Length: abc\r\n\r\n"},
         "7: Bad Content-Length HTTP header: abc",
         "7: Bad HTTP header Status-Line: 'HTTP/1.1 42 Odd'"},
        {Answer("600 Odd", "", "hello"), "7: Server says: Odd ("},
        {Answer("503 Busy"), "7: Server says: Busy ("},
        {Answer("507 Full"), "8: Server says: Full ("},
        {Answer("519 Wait"), "7: Server says: Wait ("},
        {Answer("500 Oops", "Reason: caf\xC3\xA9\r\nX-Kel-Err: 6\r\n"), "6: server said: caf\\u00E9"},
        {Answer("500 Oops", "X-Kel-Err: 10\r\n"), "7: Server says: Oops ("},
        {Answer("500 Oops", "X-Kel-Err: 0\r\n"), "7: Server says: Oops ("},
        {Answer("500 Oops", "X-Kel-Err: 4294967302\r\n"), "7: Server says: Oops ("},
    };
    for (const auto& c : cases) {
        const ScriptedServer server{c.reply};
        HttpCall call(server.Url(), transport);
        call.transaction.noRetry = true;
        CHECK_HAS(call.Perform(), transport == Transport::WinInet && !c.winInet.empty() ? c.winInet : c.failure);
        CHECK(server.Requests().size() == 1);
    }
}

TEST_CASE("a port that refuses, or a name that resolves nowhere, is an input/output failure that names them") {
    const Transport transport = EachTransport();
    const LoopbackListener dead(LoopbackListener::Mode::Refusing);
    // No resolver is asked about a label of more than 63 characters.
    for (const std::string& server : {"127.0.0.1:" + std::to_string(dead.Port()), std::string(64, 'a') + ":80"}) {
        const std::string result = HttpCall("http://" + server + "/", transport).Perform();
        CHECK(result.substr(0, 2) == "3:");
        CHECK_HAS(result, " " + server + "]: ");
    }
}

// Over WinINet the proxy is the only one that the client reaches; over our own socket the call then goes direct.
TEST_CASE("on WinINet, a proxy that refuses, or whose name resolves nowhere, is named in the failure") {
    const LoopbackListener dead(LoopbackListener::Mode::Refusing);
    const ScriptedServer server{kHello};
    const struct {
        std::string host;
        int port;
    } cases[] = {{"127.0.0.1", dead.Port()}, {std::string(64, 'a'), 80}};
    for (const auto& c : cases) {
        for (const std::string url : {"http://127.0.0.3:1/", "https://127.0.0.3:1/"}) {
            CAPTURE(url);
            AuthCall call(url, L"", L"");
            call.options.useWinInet = true;
            call.UseProxy(c.port, "", "");
            g_HttpProxySettings.host = CKelStringA(std::string_view(c.host));
            const std::string result = call.Perform();
            CHECK(result.substr(0, 2) == "3:");
            CHECK_HAS(result, "[sending request " + c.host + ":" + std::to_string(c.port) + "]: ");
        }
    }
}

// Our own socket and Wine's WinINet, each with its own context in front, and with the socket's text of the time-out.
TEST_CASE("a body that stops coming fails with the caller's time-out, which names the server") {
    const Transport transport = EachTransport();
    const ScriptedServer server{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", Then::StayOpen}};
    const TempFolder folder;
    for (const bool toFile : {false, true}) {
        CAPTURE(toFile);
        HttpCall call(server.Url(), transport);
        call.options.ioTimeOut = 1;
        if (toFile)
            call.transaction.body.fileName = CKelString(folder.Path(L"body").c_str());
        const std::string result = call.Perform();
        CHECK(result.substr(0, 3) == "3: ");
        const std::string reason = "[receiving data 127.0.0.1:" + std::to_string(server.Port()) + "]: Time out";
        CHECK(result.ends_with(reason));
    }
}

TEST_CASE("on WinINet, a hang-up without an answer is an input/output failure that says so") {
    const ScriptedServer server{kHangUp};
    HttpCall call(server.Url(), Transport::WinInet);
    CHECK(call.Perform() == "3: No answer from 127.0.0.1:" + std::to_string(server.Port()));
    CHECK(call.transaction.status == 0);
}

// Wine's WinINet answers the 401 with the credentials itself, on the same request, and its send then fails for the
// time-out with the status of that answer. Only a 2xx is a proxy's answer to CONNECT that stands for no answer.
TEST_CASE("on WinINet, a send that fails after an answer that was no success fails with that answer's status") {
    const ScriptedServer server{Answer("401 Who", "WWW-Authenticate: Basic realm=\"r\"\r\n"), {"", Then::StayOpen}};
    AuthCall call(server.Url(), L"u", L"p");
    call.options.useWinInet = true;
    call.options.ioTimeOut = 1;
    CHECK(call.Perform() == "7: Server says: Who (code 401)");
    CHECK(call.transaction.status == 401);
    REQUIRE(server.Requests().size() == 2);
    CHECK(server.Requests().at(1).Header("Authorization") == "Basic dTpw");
}

// WinINet keeps a connection for the next call to the same server. Wine's sends the request again when that connection
// ends without an answer. A reset fails the call, as a time-out would, when it comes while Wine waits for the answer;
// one that Wine's server noticed before the wait began passes for an end. Which comes first is Wine's scheduling.
TEST_CASE(
    "on WinINet, a call goes out on the connection that the one before left open, and its reset fails the call "
    "unless Wine saw it before it waited") {
    const std::string again = "ok, sent on 0 0 1";
    const struct {
        Then then;
        std::vector<std::string> outcomes;  // in which "PORT" stands for the server's
    } cases[] = {
        {Then::Close, {again}},
        {Then::Reset,
         {"3: [sending request 127.0.0.1:PORT]: The connection with the server has been terminated. (error 12030), "
          "sent on 0 0",
          again}},
    };
    for (const auto& c : cases) {
        const ScriptedServer server{kHello, {"", c.then}, kHello};
        REQUIRE(HttpCall(server.Url(), Transport::WinInet).Perform() == "ok");
        std::string outcome = HttpCall(server.Url(), Transport::WinInet).Perform() + ", sent on";
        for (const ScriptedRequest& request : server.Requests())
            outcome += " " + std::to_string(request.connection);
        std::vector<std::string> outcomes = c.outcomes;
        for (std::string& expected : outcomes) {
            if (const size_t at = expected.find("PORT"); at != expected.npos)
                expected.replace(at, 4, std::to_string(server.Port()));
        }
        CHECK_MESSAGE(std::ranges::count(outcomes, outcome) == 1, outcome);
    }
}

TEST_CASE("a busy server is asked again, unless the user stops the wait") {
    const ScriptedReply busy = Answer("519 Wait", "Progress: 10%\r\n");
    const ScriptedServer server{busy, busy, Answer("200 OK", "X-Kel-Session: s1\r\nX-Kel-Seqno: 12\r\n")};
    HttpCall call(server.Url(), EachTransport());
    call.cancelledOnceLogged = "Waiting: ";
    CHECK(call.Perform() == "10: stopped by user");
    CHECK_HAS(call.log, "/180 sec: 10% ...");

    call.cancelledOnceLogged.clear();
    CHECK(call.Perform() == "ok");
    CHECK(call.transaction.sessionId == "s1");
    CHECK(call.transaction.sequenceNumber == 12);
}

TEST_CASE("the wait for a busy server ends when its news is three minutes old") {
    CKelHttpConnection connection;
    CKelStringA lastNews = "10%";
    time_t lastChange = time(nullptr) - 180;
    int32_t attempt = 0;
    KelResult code = KelResult::Ok;
    CKelString text;
    CHECK_FALSE(connection.KelHttpWaitForProgress("10%", lastNews, lastChange, attempt, code, text));
    CHECK(code == KelResult::Stopped);
    CHECK(text == L"stopped by 180-ssec timeout");
}

TEST_CASE("a request is repeated, within bounds, when the server hangs up or asks for it") {
    const std::string closed = "4: socket closed while receiving HTTP header";
    const struct {
        std::vector<ScriptedReply> replies;
        bool noRetry;
        std::string result;
        size_t requests;
    } cases[] = {
        {{kHangUp, kHangUp, kHangUp, kHello}, false, "ok", 4},
        {{kReset, kHello}, false, "ok", 2},
        {{kHangUp}, false, closed, 4},
        {{kHangUp, kHello}, true, closed, 1},
        {{Answer("503 Busy", "Retry-After: 3600\r\n"), kHello}, false, "ok", 2},
    };
    for (const auto& c : cases) {
        const ScriptedServer server(c.replies);
        HttpCall call(server.Url());
        call.transaction.requestBody = "again";
        call.transaction.noRetry = c.noRetry;
        CHECK(call.Perform("POST") == c.result);
        CHECK(server.Requests().size() == c.requests);
        CHECK(server.Requests().back().body == "again");
    }
}

// The late answer comes long before the default time-out of 90 seconds, and would be taken if the caller's were lost.
TEST_CASE("a request that gets no answer within the caller's time-out fails with it, and is sent once") {
    const Transport transport = EachTransport();
    const CKelHandle gaveUp(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const ScriptedServer server([&](const ScriptedRequest&) {
        WaitForSingleObject(gaveUp, 30000);
        return kHello;
    });
    HttpCall call(server.Url(), transport);
    call.options.ioTimeOut = 1;
    call.transaction.requestBody = "report";
    const std::string result = call.Perform("POST");
    SetEvent(gaveUp);
    CHECK(result.starts_with(transport == Transport::Socket ? "3: receiving HTTP header: " : "3: "));
    // Wine's WinINet tells of its time-out as of a connection that was ended.
    CHECK_HAS(result, transport == Transport::Socket ? "]: Time out" : "(error 12030)");
    CHECK(server.Requests().size() == 1);
}

TEST_CASE("an upload that the server stops taking fails with the caller's time-out, on the one connection") {
    const LoopbackListener unread;
    HttpCall call("http://127.0.0.1:" + std::to_string(unread.Port()), EachTransport());
    call.options.ioTimeOut = 1;
    // More than the buffers of both ends hold.
    call.transaction.requestBody = CKelStringA(std::string_view(std::string(32 << 20, 'x')));
    const std::string result = call.Perform("POST");
    CHECK(result.substr(0, 3) == "3: ");
    CHECK_HAS(result, "[sending data 127.0.0.1:" + std::to_string(unread.Port()) + "]: ");
    const SocketHolder connection = unread.Accept();
    CHECK_FALSE(unread.HasWaiting());
}

// With the default of 90 seconds in place of the caller's, the late answer would never be missed.
TEST_CASE("a re-connection keeps the caller's time-out") {
    const CKelHandle gaveUp(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const ScriptedServer server([&](const ScriptedRequest& request) {
        if (request.connection == 0)
            return kHangUp;
        WaitForSingleObject(gaveUp, 30000);
        return kHello;
    });
    HttpCall call(server.Url());
    call.options.ioTimeOut = 1;
    CHECK_HAS(call.Perform(), "Time out");
    SetEvent(gaveUp);
}

TEST_CASE("a body held back by Expect follows the server's 100, and its answer is read however it comes") {
    const std::string body = Pattern(65536);
    const std::string continued = "HTTP/1.1 100 Continue\r\n\r\n";
    const struct {
        const char* name;
        std::vector<ScriptedReply> replies;
        size_t requests;
    } cases[] = {
        {"apart", {{continued}, kHello}, 2},
        {"in one piece", {{continued + kHello.bytes}}, 1},
        {"after another interim answer in one piece with the 100",
         {{continued + "HTTP/1.1 103 Early\r\n\r\n"}, kHello},
         2},
        {"in one piece, then closed",
         {{continued + Answer("200 OK", "Connection: close\r\n", "hello").bytes, ScriptedReply::Then::Close}},
         1},
    };
    const TempFolder folder;
    CKelFileChunkReader reader;
    reader.SetPath(folder.Write(L"body", body).c_str());
    for (const auto& c : cases) {
        for (const std::string kind : {"memory", "file", "form"}) {
            INFO(std::string(c.name), " from ", kind);
            const ScriptedServer server(c.replies);
            HttpCall call(server.Url());
            call.transaction.useExpect = true;
            if (kind == "memory")
                call.transaction.requestBody = CKelStringA(std::string_view(body));
            else
                call.transaction.bodySource = &reader;
            if (kind == "form") {
                call.transaction.bodyPrefix = "<";
                call.transaction.bodySuffix = ">";
            }
            CHECK(call.Perform("POST") == "ok");
            CHECK(call.Body() == "hello");
            REQUIRE(server.Requests().size() == c.requests);
            CHECK(server.Requests().at(0).Header("Expect") == "100-continue");
            CHECK((server.Requests().back().body == (c.requests == 1 ? "" : kind == "form" ? "<" + body + ">" : body)));
        }
    }
}

TEST_CASE("a final answer to a held-back body ends the connection before the next attempt") {
    const ScriptedServer server([&server](const ScriptedRequest& request) {
        return request.Line() == "POST / HTTP/1.1" ? RedirectTo(server.Url("/next"), "307 Elsewhere") : kHello;
    });
    HttpCall call(server.Url());
    call.transaction.useExpect = true;
    call.transaction.requestBody = CKelStringA(std::string_view(Pattern(65536)));
    CHECK(call.Perform("POST") == "ok");
    CHECK(server.Requests().at(1).connection == 1);
}

// The server keeps the connection open, and would answer the next request on it.
TEST_CASE("an answer that closes its connection is the last on it, and one that keeps it is not") {
    const Transport transport = EachTransport();
    const struct {
        const char* line;
        int connection;  // of the request that follows
    } cases[] = {
        {"Connection: close", 1},
        {"Connection: CLOSE", 1},
        {"Proxy-Connection: close", 1},
        {"Connection: keep-alive", 0},
    };
    for (const auto& c : cases) {
        CAPTURE(std::string(c.line));
        const ScriptedServer server([&server, &c](const ScriptedRequest& request) {
            const std::string lines = "Location: " + server.Url("/next") + "\r\n" + c.line + "\r\n";
            return request.Line() == "GET / HTTP/1.1" ? Answer("302 Found", lines) : kHello;
        });
        HttpCall call(server.Url(), transport);
        CHECK(call.Perform() == "ok");
        REQUIRE(server.Requests().size() == 2);
        CHECK(server.Requests().at(1).connection == c.connection);
    }
}

TEST_CASE("what an answer holds beyond its end is dropped before the next request") {
    const ScriptedServer server([&server](const ScriptedRequest& request) {
        if (request.Line() != "GET / HTTP/1.1")
            return kHello;
        return ScriptedReply{RedirectTo(server.Url("/next")).bytes + Answer("500 Stale").bytes};
    });
    HttpCall call(server.Url());
    CHECK(call.Perform() == "ok");
    CHECK(call.Body() == "hello");
    CHECK(server.Requests().back().connection == 0);
}

TEST_CASE("a redirect is followed with the same method and body, to a target that starts with a slash") {
    const struct {
        const char* status;
        const char* rest;
        const char* line;
    } cases[] = {
        {"301 Moved", "/a%20b?c", "POST /a%20b?c HTTP/1.1"},
        {"302 Found", "", "POST / HTTP/1.1"},
        {"307 Elsewhere", "?q=1", "POST /?q=1 HTTP/1.1"},
    };
    for (const auto& c : cases) {
        const ScriptedServer second{kHello};
        const ScriptedServer first{RedirectTo(second.Url(c.rest), c.status)};
        HttpCall call(first.Url());
        call.transaction.requestBody = "form";
        CHECK(call.Perform("POST") == "ok");
        CHECK(second.Requests().at(0).Line() == c.line);
        CHECK(second.Requests().at(0).body == "form");
    }
}

TEST_CASE("secrets that a server was given follow its redirect to no other port or host") {
    const Transport transport = EachTransport();
    const ScriptedReply asking = Answer("401 Who", "WWW-Authenticate: Basic realm=\"r\"\r\n");
    const std::string basic = "Basic dXNlcjpzZWNyZXQ=";
    for (const char* host : {"127.0.0.1", "127.0.0.2"}) {
        CAPTURE(std::string(host));
        const ScriptedServer second({asking}, host);
        const ScriptedServer first([&](const ScriptedRequest& request) {
            return request.head.find(basic) == std::string::npos ? asking : RedirectTo(second.Url("/next"));
        });
        HttpCall call(first.Url(), transport);
        call.options.userName = L"user";
        call.options.password = L"secret";
        // A LF alone ends a line, as every reader takes it.
        call.transaction.headerLines =
            "Authorization: Bearer 1\r\nCookie: a=1\r\nX-Mine: kept\nAuthorization: Bearer 2\r\n";
        static_cast<void>(call.Perform());
        REQUIRE(!second.Requests().empty());
        std::string heads;
        for (const ScriptedRequest& request : second.Requests())
            heads += request.head;
        CHECK_HAS(heads, "X-Mine: kept");
        for (const std::string& secret : {std::string("Bearer 1"), std::string("Bearer 2"), std::string("a=1"), basic})
            CHECK_MESSAGE(heads.find(secret) == std::string::npos, secret);
    }
}

// Of a request for TLS, WinINet itself chooses what goes into the request for the tunnel, so over WinINet no tunnel
// carries the line.
TEST_CASE("the caller's Proxy-Authorization line goes to a proxy that reads the request, and to no server") {
    const Transport transport = EachTransport();
    const std::string tunnel = transport == Transport::Socket ? "with" : "without";
    const struct {
        const char* url;      // through the proxy; none for the proxy's own port, directly
        std::string reached;  // each line of a request that arrived, once; "NEXT" stands for the redirect's port
    } cases[] = {
        {"", "GET /first HTTP/1.1 without|GET /next HTTP/1.1 without|"},
        {"http://127.0.0.3:1/first",
         "GET http://127.0.0.1:NEXT/next HTTP/1.1 with|GET http://127.0.0.3:1/first HTTP/1.1 with|"},
        {"https://127.0.0.3:1/", "CONNECT 127.0.0.3:1 HTTP/1.1 " + tunnel + "|"},
    };
    for (const auto& c : cases) {
        CAPTURE(std::string(c.url));
        const ScriptedServer elsewhere{kHello};
        const ScriptedServer peer([&elsewhere](const ScriptedRequest& request) {
            if (request.Line().starts_with("CONNECT "))
                return Answer("502 No tunnel");
            return request.Line().find("/first ") == std::string::npos ? kHello : RedirectTo(elsewhere.Url("/next"));
        });
        const bool proxied = *c.url != '\0';
        g_HttpProxySettings = {false, proxied, "127.0.0.1", static_cast<uint16_t>(peer.Port()), "", ""};
        HttpCall call(proxied ? c.url : peer.Url("/first"), transport);
        call.options.useProxy = proxied;
        call.transaction.headerLines = "Proxy-Authorization: Basic Y2FsbGVy\r\n";
        static_cast<void>(call.Perform());
        g_HttpProxySettings = {};

        std::set<std::string> reached;
        for (const ScriptedServer* server : {&peer, &elsewhere}) {
            for (const ScriptedRequest& request : server->Requests()) {
                std::string line = request.Line();
                const size_t port = line.find(std::to_string(elsewhere.Port()));
                if (port != std::string::npos)
                    line.replace(port, std::to_string(elsewhere.Port()).size(), "NEXT");
                reached.insert(line + (request.Header("Proxy-Authorization").empty() ? " without" : " with"));
            }
        }
        std::string joined;
        for (const std::string& line : reached)
            joined += line + "|";
        CHECK(joined == c.reached);
    }
}

// Nothing listens at the target, so a call that went around the proxy fails there. Our own socket takes a 2xx for the
// tunnel and begins its handshake there. The proxy's body, status and location must not become the call's, and neither
// its 401 nor its redirect may have the user's password sent.
TEST_CASE("an https call through a proxy takes none of the proxy's answers to CONNECT for the server's") {
    const Transport transport = EachTransport();
    const ScriptedServer chosen{kHello};
    const std::string around = "3: [connecting 127.0.0.4:1]: ";
    const std::string handshake = "3: cannot switch to SSL mode: ";
    const struct {
        ScriptedReply reply;
        std::string socketFailure;
    } cases[] = {
        {Answer("201 Created", "", "from-proxy"), handshake},
        {Answer("204 None"), handshake},
        {RedirectTo(chosen.Url("/chosen-by-proxy")), around},
        {RedirectTo(chosen.Url("/chosen-by-proxy"), "301 Moved"), around},
        {Answer("401 Who", "WWW-Authenticate: Basic realm=\"r\"\r\n", "from-proxy"), around},
        {Answer("403 No", "", "from-proxy"), around},
        {Answer("502 No tunnel", "", "from-proxy"), around},
    };
    for (const auto& c : cases) {
        const std::string status = c.reply.bytes.substr(9, c.reply.bytes.find('\r') - 9);
        CAPTURE(status);
        const ScriptedServer proxy{c.reply};
        // A host of its own, since Wine's WinINet keeps the Basic credentials that it sends for the process.
        AuthCall call("https://127.0.0.4:1/x", L"alice", L"secret");
        call.options.useWinInet = transport == Transport::WinInet;
        call.options.ioTimeOut = 1;
        call.UseProxy(proxy.Port(), "", "");
        const std::string reason = "Connect to Proxy: Server says: " + status.substr(4) + " (";
        if (transport == Transport::WinInet) {
            CHECK(call.Perform() == "7: " + reason + "code " + status.substr(0, 3) + ")");
        } else {
            CHECK_HAS(call.Perform(), c.socketFailure);
            if (c.socketFailure == around)
                CHECK_HAS(call.log, "CONNECT proxy error, try direct connection: " + reason + "status code ");
        }
        CHECK(call.transaction.status == 0);
        CHECK(call.Body() == "");
        CHECK(chosen.Requests().empty());
        CHECK(call.log.find("Supplied server authentication") == std::string::npos);
        REQUIRE(proxy.Requests().size() == 1);
        CHECK(proxy.Requests().at(0).Line() == "CONNECT 127.0.0.4:1 HTTP/1.1");
        CHECK(proxy.Requests().at(0).Header("Authorization") == "");
    }
}

// The proxy's credentials are wrong, so it asks again. Our own socket then goes around the proxy, to where nothing
// listens. The proxy's last 407 must not become the call's answer, with its body, as though the server had asked.
TEST_CASE("an https call whose proxy refuses its credentials to the tunnel fails as the proxy's") {
    const Transport transport = EachTransport();
    const ScriptedServer proxy{Answer("407 Who", "Proxy-Authenticate: Basic realm=\"p\"\r\n", "from-proxy")};
    AuthCall call("https://127.0.0.4:1/x", L"alice", L"secret");
    call.options.useWinInet = transport == Transport::WinInet;
    call.UseProxy(proxy.Port(), "wrong", "guess");
    if (transport == Transport::WinInet) {
        CHECK(call.Perform() == "7: Connect to Proxy: Server says: Who (code 407)");
        CHECK_HAS(call.log, "Supplied proxy authentication for WinInet: userid=wrong");
    } else {
        CHECK_HAS(call.Perform(), "3: [connecting 127.0.0.4:1]: ");
        CHECK_HAS(call.log, "CONNECT proxy error, try direct connection: Connect to Proxy: ");
    }
    CHECK(call.transaction.status == 0);
    CHECK(call.Body() == "");
    CHECK(call.Header("proxy-authenticate") == "");
    CHECK(call.log.find("Supplied server authentication") == std::string::npos);
    for (const ScriptedRequest& request : proxy.Requests()) {
        CHECK(request.Line() == "CONNECT 127.0.0.4:1 HTTP/1.1");
        CHECK(request.Header("Authorization") == "");
    }
}

// No test can count on ports 80 and 443 being free, so the rule alone shows the move between them.
TEST_CASE("secrets follow a move within their host and port, and up from port 80 to TLS on 443") {
    const struct {
        KelHttpTarget from;
        KelHttpTarget to;
        bool underTlsToo;
        bool follow;
    } cases[] = {
        {{"h", 8080}, {"H", 8080}, false, true},
        {{"h", 8080}, {"h", 8080, true}, false, true},
        {{"h", 80}, {"h", 443, true}, false, true},
        {{"h", 8080}, {"h", 8081}, false, false},
        {{"h", 80}, {"h", 8443, true}, false, false},
        {{"h", 8080}, {"h", 443, true}, false, false},
        {{"h", 443, true}, {"h", 8443, true}, false, false},
        {{"h", 443, true}, {"h", 80}, false, false},
        {{"h", 80}, {"g", 80}, false, false},
        {{"h", 443, true}, {"g", 8443, true}, true, true},
        {{"h", 443, true}, {"h", 443}, true, false},
        {{"h", 80}, {"g", 443, true}, true, false},
    };
    for (const auto& c : cases) {
        CAPTURE(KelFormat("%s:%d%s to %s:%d%s", c.from.host.GetString(), c.from.port, c.from.ssl ? " TLS" : "",
                          c.to.host.GetString(), c.to.port, c.to.ssl ? " TLS" : "")
                    .GetString());
        CHECK(KelHttpSecretsFollow(c.from, c.to, c.underTlsToo) == c.follow);
    }
}

TEST_CASE("over WinINet, a redirect is followed by the client, with the method that WinINet would use") {
    const struct {
        const char* method;
        const char* status;
        const char* line;
        const char* body;
    } cases[] = {
        {"POST", "301 Moved", "GET /next HTTP/1.1", ""},  // without its body
        {"POST", "302 Found", "GET /next HTTP/1.1", ""},
        {"PUT", "302 Found", "GET /next HTTP/1.1", ""},  // as any method but GET and HEAD
        {"POST", "303 See Other", "GET /next HTTP/1.1", ""},
        {"POST", "307 Elsewhere", "POST /next HTTP/1.1", "form"},  // with its body
        {"POST", "308 Moved", "POST /next HTTP/1.1", "form"},
    };
    for (const auto& c : cases) {
        for (const std::string secret : {"", "Bearer 1"}) {
            CAPTURE(std::string(c.method) + " " + c.status + " " + secret);
            // Within the server, where the secrets follow.
            const ScriptedServer server([&](const ScriptedRequest& request) {
                return request.Line().find(" / ") != std::string::npos ? RedirectTo(server.Url("/next"), c.status)
                                                                       : kHello;
            });
            HttpCall call(server.Url(), Transport::WinInet);
            call.transaction.requestBody = "form";
            if (!secret.empty())
                call.transaction.headerLines = CKelStringA(std::string_view("Authorization: " + secret + "\r\n"));
            CHECK(call.Perform(c.method) == "ok");
            REQUIRE(server.Requests().size() == 2);
            const ScriptedRequest next = server.Requests().at(1);
            CHECK(next.Line() == c.line);
            CHECK(next.body == c.body);
            CHECK(next.Header("Authorization") == secret);
            CHECK_HAS(call.log, "Redirecting to ");
        }
    }
}

// Wine's WinINet reads a head and writes a request line in the ANSI code page, where most bytes from 0x80 to 0x9F stand
// for characters above 0xFF.
TEST_CASE("a location is followed to the very bytes that it names, on both transports, less its fragment") {
    const Transport transport = EachTransport();
    const struct {
        std::string rest;
        std::string target;  // where it differs
    } cases[] = {
        {"/\xD0\x9F%26?q=\x80", ""},
        {"/\xE2\x82\xAC\x81\xC3\xA9", ""},
        {"/h?a=1#f?g", "/h?a=1"},
        {"/h#", "/h"},
        // Bytes that would end the target or break the line go out escaped.
        {"/a b?c d", "/a%20b?c%20d"},
        {"/t\x01u\x7F?\x1Fv", "/t%01u%7F?%1Fv"},
        {"/t\tu?\tv \t", "/t%09u?%09v"},
    };
    for (const auto& c : cases) {
        CAPTURE(Printable(CKelString(c.rest.c_str()).GetView()));
        const ScriptedServer second{kHello};
        const ScriptedServer first{RedirectTo(second.Url(c.rest))};
        CHECK(HttpCall(first.Url(), transport).Perform() == "ok");
        REQUIRE(second.Requests().size() == 1);
        CHECK(second.Requests().at(0).Line() == "GET " + (c.target.empty() ? c.rest : c.target) + " HTTP/1.1");
    }
}

TEST_CASE("of two locations the first is followed whole, on both transports") {
    const Transport transport = EachTransport();
    const ScriptedServer second{kHello};
    const ScriptedServer first{
        Answer("302 Found", "Location: " + second.Url("/one") + "\r\nLocation: " + second.Url("/two") + "\r\n")};
    CHECK(HttpCall(first.Url(), transport).Perform() == "ok");
    REQUIRE(second.Requests().size() == 1);
    CHECK(second.Requests().at(0).Line() == "GET /one HTTP/1.1");
}

// Wine's WinINet rewrites the target that it is given, and its combination of URLs a location, before the client sees
// them.
TEST_CASE("over WinINet, a target goes out as Wine's WinINet rewrites it, from the caller's URL and from a location") {
    const struct {
        const char* written;
        const char* sent;
    } cases[] = {
        {"/a/../b", "/b"},
        {"/a/./b", "/a/b"},
        {"/a\\b", "/a/b"},
        {"/a/.?x/./y", "/a/.?x/y"},  // in the query too, and not the one that ends the path
    };
    for (const auto& c : cases) {
        CAPTURE(std::string(c.written));
        const ScriptedServer second{kHello};
        const ScriptedServer first{RedirectTo(second.Url(c.written))};
        CHECK(HttpCall(second.Url(c.written), Transport::WinInet).Perform() == "ok");
        CHECK(HttpCall(first.Url(), Transport::WinInet).Perform() == "ok");
        REQUIRE(second.Requests().size() == 2);
        for (const ScriptedRequest& request : second.Requests())
            CHECK(request.Line() == "GET " + std::string(c.sent) + " HTTP/1.1");
    }
}

TEST_CASE("a redirect that cannot be followed fails") {
    const struct {
        std::string location;
        std::string failure;
    } cases[] = {
        {"", "7: Cannot get redirect location"},
        {"/relative", "7: Cannot parse redirect URL"},
        {"ftp://127.0.0.1/a", "5: bad URL: ftp://127.0.0.1/a"},
        {"file:///C:/a", "5: bad URL: file:///C:/a"},
        {std::string("http://127.0.0.1/a") + '\0' + "b", "5: bad URL: http://127.0.0.1/a"},
        {"http://127.0.0.1\t:1/a", "5: bad URL: http://127.0.0.1\t:1/a"},
    };
    for (const auto& c : cases) {
        const ScriptedServer server{RedirectTo(c.location)};
        CHECK_HAS(HttpCall(server.Url()).Perform(), c.failure);
    }
}

// Our own socket reads no relative location. WinINet's would read a fragment as the request itself, and send it again
// until the attempts ran out, also after the request's own scheme, which it reads as the start of a relative location;
// Wine's then takes the request's folder for the request.
TEST_CASE("a location that is only a fragment, or that holds more than digits after its port, is refused at once") {
    const Transport transport = EachTransport();
    const struct {
        std::string location;     // in which "PORT" stands for the server's
        std::string winInetLine;  // of the request that follows, where WinINet reads the location
    } cases[] = {
        {"#x", ""},
        {"#", ""},
        {"HTTP:#x", ""},
        {"http://127.0.0.1:PORTx/y", ""},
        {"http://127.0.0.1:PORT:1/y", ""},
        {"http://127.0.0.1:PORT\\x", "GET /x HTTP/1.1"},  // with a '\\' read as a '/'
    };
    const std::string refusal =
        transport == Transport::Socket ? "7: Cannot parse redirect URL" : "7: Cannot get redirect location: ";
    for (const auto& c : cases) {
        CAPTURE(c.location);
        const ScriptedServer* self = nullptr;
        const ScriptedServer server([&](const ScriptedRequest& request) {
            std::string location = c.location;
            if (const size_t at = location.find("PORT"); at != location.npos)
                location.replace(at, 4, std::to_string(self->Port()));
            return request.Line() == "GET /start HTTP/1.1" ? RedirectTo(location) : kHello;
        });
        self = &server;
        const bool followed = transport == Transport::WinInet && !c.winInetLine.empty();
        const std::string result = HttpCall(server.Url("/start"), transport).Perform();
        CHECK(result == (followed ? "ok" : refusal));
        REQUIRE(server.Requests().size() == (followed ? 2 : 1));
        if (followed)
            CHECK(server.Requests().back().Line() == c.winInetLine);
    }
}

TEST_CASE("a location in a line that goes on with the header before it is not followed, on both transports") {
    const Transport transport = EachTransport();
    const ScriptedServer elsewhere{kHello};
    // Wine's WinINet takes a line that begins with a blank for a header of its own.
    for (const char* fold : {"\t", transport == Transport::Socket ? " " : "\t"}) {
        const ScriptedServer server{
            Answer("302 Found", "X-A: 1\r\n" + std::string(fold) + "Location: " + elsewhere.Url() + "\r\n")};
        CHECK_HAS(HttpCall(server.Url(), transport).Perform(), "7: Cannot get redirect location");
    }
    CHECK(elsewhere.Requests().empty());
}

// Each is longer than a field of the URL record, or than a line that our own head reader takes. WinINet would read the
// relative ones into URLs of 2,084 and 2,085 characters, which overrun the buffers of Wine's URL functions.
TEST_CASE("a location that the client cannot hold whole is refused on both transports, and not followed in part") {
    const Transport transport = EachTransport();
    const std::string many(3000, 'x');
    const auto relative = [](size_t size) {
        return [size](const std::string& origin) { return "/" + std::string(size - origin.size() - 1, 'x'); };
    };
    const std::function<std::string(const std::string&)> locations[] = {
        [&](const std::string& origin) { return origin + "/" + many; },
        [&](const std::string& origin) { return origin + "/?" + many; },
        [&](const std::string& origin) { return "http://" + many + "@" + origin.substr(7) + "/"; },
        [](const std::string&) { return "/" + std::string(9000, 'x'); },
        [](const std::string& origin) { return origin + "/" + std::string(8000 - origin.size() - 1, 'x'); },
        relative(2084),
        relative(2085),
    };
    for (const auto& location : locations) {
        const ScriptedServer* self = nullptr;
        const ScriptedServer server([&](const ScriptedRequest& request) {
            return request.Line() == "GET /first HTTP/1.1" ? RedirectTo(location(self->Url(""))) : kHello;
        });
        self = &server;
        CAPTURE(location(server.Url("")).substr(0, 40));
        CHECK(HttpCall(server.Url("/first"), transport).Perform().substr(0, 3) == "7: ");
        CHECK(server.Requests().size() == 1);
    }
}

TEST_CASE("redirects in a circle end after five attempts on both transports, within a host or between two") {
    const Transport transport = EachTransport();
    const std::string failure =
        std::string("7: ") + (transport == Transport::Socket ? "[redirecting]: " : "Redirecting (code 302)") +
        "; Too many send-receive attempts, please report to " + Printable(CKelString(kSupportAddress).GetView());
    for (const char* other : {"127.0.0.1", "127.0.0.2"}) {
        CAPTURE(std::string(other));
        const ScriptedServer* back = nullptr;
        const ScriptedServer there([&back](const ScriptedRequest&) { return RedirectTo(back->Url()); },
                                   ScriptedServer::Mode::Ordinary, other);
        const ScriptedServer here([&there](const ScriptedRequest&) { return RedirectTo(there.Url()); });
        back = &here;
        CHECK(HttpCall(here.Url(), transport).Perform() == failure);
        CHECK(here.Requests().size() + there.Requests().size() == 5);
    }

    // Within one server, over the connection that the first attempt opened.
    const ScriptedServer server([&server](const ScriptedRequest&) { return RedirectTo(server.Url()); });
    CHECK(HttpCall(server.Url(), transport).Perform() == failure);
    REQUIRE(server.Requests().size() == 5);
    if (transport == Transport::Socket)
        CHECK(server.Requests().back().connection == 0);
}

TEST_CASE("the log shows no credential, ticket or cookie") {
    const ScriptedServer server{
        Answer("200 OK",
               "Set-Cookie: a=secret\r\nSet-Cookie: b=secret\r\nTicket: secret\r\nX-Answer: shown\r\n"
               "Authorization: secret\r\nAuthentication-Info: secret\r\n")};
    HttpCall call(server.Url(), EachTransport());
    call.options.userName = L"user";
    call.options.password = L"secret";
    // However a reader of ours spells a name, with blanks or tabs beside it.
    call.transaction.headerLines =
        "Authorization: secret\r\nProxy-Authorization: secret\r\nX-Asked: shown\r\nTicket: secret\r\nTicket:secret\r\n"
        "Cookie: a=secret\r\nCOOKIE: b=secret\r\nAuthorization : secret\r\nCookie\t: c=secret\r\n"
        "Proxy-Authorization \t: secret\r\nTicket : secret\r\nCookie2: secret\r\nAuthentication-Info: secret\r\n";
    REQUIRE(call.Perform() == "ok");
    CHECK_HAS(call.log, "|x-asked: shown|");
    CHECK_HAS(call.log, "x-answer=shown|");
    CHECK_MESSAGE(call.log.find("secret") == std::string::npos, call.log);
}

TEST_CASE("the log shows no password of a URL, in a location, another header or an error") {
    const Transport transport = EachTransport();
    const ScriptedServer target{
        Answer("200 OK", "Location: http://user:secret@host/a@b\r\nContent-Location: http://u:secret@h\r\n")};
    const std::string address = "127.0.0.1:" + std::to_string(target.Port()) + "/";
    const struct {
        std::string location;
        std::vector<std::string> logged;
    } cases[] = {
        {"http://user:secret@" + address,
         {"Redirecting to http://...@" + address, "location=http://...@host/a@b|", "content-location=http://...@h|"}},
        {"ftp://u:secret@h/", {"ERR='bad URL: ftp://...@h/'"}},
        {"ftp://u:p@ss:secret@h/", {"location=ftp://...@h/|"}},
        {"ftp:u:secret@h", {"ERR='bad URL: ftp:...@h'"}},
    };
    for (const auto& c : cases) {
        CAPTURE(c.location);
        const ScriptedServer server{RedirectTo(c.location)};
        HttpCall call(server.Url(), transport);
        static_cast<void>(call.Perform());
        for (const std::string& line : c.logged)
            CHECK_HAS(call.log, line);
        CHECK_MESSAGE(call.log.find("secret") == call.log.npos, call.log);
    }
}
