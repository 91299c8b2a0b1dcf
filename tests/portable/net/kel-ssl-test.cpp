// TLS connections to the servers of kel-ssl-test.py.
#include "portable/net/kel-ssl.h"

#include "portable/net/kel-socket.h"
#include "tests/support/loopback-listener.h"
#include "tests/support/peer-environment.h"
#include "tests/support/test.h"

namespace {

// Drives CKelSocket through TLS connections to scripted servers and compares the result code and
// text as one string. Client holds a socket together with the code, text and tail that its calls
// fill; it is the fixture of most tests, and a local object where a case needs a fresh socket. A
// test connects by the name of a server, whose port PeerPort looks up, then steers that server
// with Greet or sends a request with Fetch. The calls share code and text, so an outcome has to be
// checked before the next call can replace it.
struct Client {
    bool Connect(const char* server, const char* host = "localhost") {
        return socket.Connect(host, PeerPort(server), true, code, text);
    }
    // Returns the server name that the scripted server was sent.
    CKelStringA Greet(const CKelStringA& ending) {
        // The ending goes first, the server's line is read next, and a single dot follows. The
        // ending is a word such as "close" or "reset" by which the caller picks how the server
        // behaves afterwards. REQUIRE stops the test here, so a broken exchange is not mistaken
        // for the ending under test.
        CKelStringA line;
        bool end = false;
        REQUIRE(socket.Send(ending.GetString(), ending.GetLength(), code, text));
        REQUIRE(socket.ReceiveLine(line, end, code, text));
        REQUIRE(socket.Send(".", 1, code, text));
        return line;
    }
    bool Fetch(const CKelStringA& path) {
        // An HTTP/1.0 server closes the connection after its answer by default, which is what lets
        // ReceiveTail come to an end. The chain stops at the first failure, so code and text tell
        // of the step that failed. The tail holds the headers as well as the body.
        return socket.Write("GET " + path + " HTTP/1.0\r\nHost: localhost\r\n\r\n", code, text) &&
               socket.Flush(code, text) && socket.ReceiveTail(tail, code, text);
    }
    // A success without text gives "0 " with its trailing space, and the tests compare with
    // exactly that.
    CKelString Outcome() const { return KelFormat(L"%d ", code) + text; }

    CKelSocket socket;
    CKelStringA tail;
    KelResult code = KelResult::Ok;
    CKelString text;
};

}  // namespace

TEST_CASE_FIXTURE(Client, "an answer of many records arrives whole") {
    REQUIRE(Connect("APACHE_TLS_PORT"));
    REQUIRE(Fetch("/chunked?100000"));
    // A TLS record carries at most 16384 bytes, so 100000 bytes need at least seven. As 251 is
    // prime, the pattern does not fall in step with such blocks: a lost record would shift what
    // follows by 16384 % 251 = 69 and show up.
    std::string expected;
    for (int i = 0; i < 100000; ++i)
        expected += static_cast<char>(i % 251);
    // The blank line in front ties the start of the body to the end of the headers, so extra bytes
    // before it fail too.
    CHECK(tail.GetView().ends_with("\r\n\r\n" + expected));
}

TEST_CASE_FIXTURE(Client, "the handshake names the host, but not an address") {
    REQUIRE(Connect("GOOD"));
    CHECK(Greet("close") == "localhost");
    // The server name extension of TLS carries host names only, so for a literal address it is
    // left out and the server reports None. The connection must still succeed, which needs a
    // certificate that is also good for 127.0.0.1.
    REQUIRE(Connect("GOOD", "127.0.0.1"));
    CHECK(Greet("close") == "None");
}

// A refusal names the peer of the connection, as its socket errors do.
TEST_CASE("the certificate must be trusted, current and issued for the host") {
    // The name reported for the certificate need not be the one that was compared: WILDCARD
    // accepts a.site.test, yet its refusals speak of cn.test.
    const auto mismatch = [](const char* name, const char* host) {
        return KelFormat(L"2 [negotiating SSL 127.0.0.1:PORT]: Name in certificate '%S' doesn't match server name '%S'",
                         name, host);
    };
    // Host names match without regard to case. A wildcard stands for exactly one label:
    // a.site.test passes, while a.b.site.test and site.test do not. The common name alone is
    // enough for COMMON_NAME, but WILDCARD is refused even for the cn.test that its message shows.
    const struct {
        const char* server;
        const char* host;
        CKelString outcome;  // in which "PORT" stands for the server's
    } cases[] = {
        {"GOOD", "LocalHost", L"0 "},
        {"GOOD", "other.test", mismatch("localhost", "other.test")},
        {"GOOD", "127.0.0.2", mismatch("localhost", "127.0.0.2")},
        {"WILDCARD", "a.site.test", L"0 "},
        {"WILDCARD", "a.b.site.test", mismatch("cn.test", "a.b.site.test")},
        {"WILDCARD", "site.test", mismatch("cn.test", "site.test")},
        {"WILDCARD", "ax.b.test", mismatch("cn.test", "ax.b.test")},
        {"WILDCARD", "cn.test", mismatch("cn.test", "cn.test")},
        {"COMMON_NAME", "cn.test", L"0 "},
        {"EXPIRED", "localhost",
         L"2 [negotiating SSL 127.0.0.1:PORT]: No Certificate or it does not verify (error 10): certificate has "
         L"expired"},
        {"STRANGER", "localhost",
         L"2 [negotiating SSL 127.0.0.1:PORT]: No Certificate or it does not verify (error 20): unable to get local "
         L"issuer certificate"},
    };
    for (const auto& c : cases) {
        Client client;
        REQUIRE(client.socket.Connect("127.0.0.1", PeerPort(c.server), false, client.code, client.text));
        const bool started = client.socket.StartSsl(c.host, true, {}, client.code, client.text);
        CKelString outcome = c.outcome;
        outcome.Replace(L"PORT", KelFormat(L"%d", PeerPort(c.server)));
        // This comes before the Send below, which uses the same code and text.
        CHECK(client.Outcome() == outcome);
        CHECK(started == (c.outcome == L"0 "));
        // Nothing goes to a peer that failed the check.
        CHECK(client.socket.Send("secret", 6, client.code, client.text) == started);
    }
}

TEST_CASE_FIXTURE(Client, "a server that speaks no TLS 1.2 is refused") {
    for (const char* server : {"OUTDATED", "APACHE_PORT"}) {
        CHECK_FALSE(Connect(server));
        // Only the start is compared, since the detail after "error:" is left open here.
        const CKelString start =
            KelFormat(L"7 cannot switch to SSL mode: [negotiating SSL localhost:%d]: error:", PeerPort(server));
        CHECK(Outcome().Left(start.GetLength()) == start);
        CHECK_FALSE(socket.IsOpen());
        // OpenSSL keeps its errors in a queue for each thread. One left behind by this failure
        // could be blamed on a later call that has nothing to do with it.
        CHECK(KelSslAllErrors() == L"");
    }
}

TEST_CASE_FIXTURE(Client, "a close ends the stream, with or without notice; a reset fails it") {
    // Both endings must read as a plain end of the stream, so the result of ReceiveTail does not
    // tell a caller which of them came.
    for (const char* ending : {"notify", "close"}) {
        REQUIRE(Connect("GOOD"));
        Greet(ending);
        CHECK(socket.ReceiveTail(tail, code, text));
    }
    REQUIRE(Connect("GOOD"));
    Greet("reset");
    CHECK_FALSE(socket.ReceiveTail(tail, code, text));
    // The text is built in layers: the step of the caller, the SSL call, then the socket's own
    // reason with the host as it was given to Connect.
    CHECK(Outcome() == KelFormat(L"3 getting tail: SSL read error: [receiving data localhost:%d]: "
                                 L"Connection was reset by remote machine",
                                 PeerPort("GOOD")));
    // A reset ends both directions, so a send has to fail as well, and the socket must not stay
    // open after it.
    CHECK_FALSE(socket.Send("a", 1, code, text));
    CHECK(code == KelResult::Io);
    CHECK_FALSE(socket.IsOpen());
}

TEST_CASE_FIXTURE(Client, "a failed handshake is tried again with the same time-out, which fails a stalled read") {
    // The time-outs are set before Connect because the handshake and its second try have to run
    // under them.
    socket.SetTimeOuts(0, 3);
    REQUIRE(Connect("FLAKY"));
    // The first handshake failed inside Connect, and no trace of it may remain in the code or text
    // of the success.
    CHECK(Outcome() == L"0 ");
    // The server now stays silent, so only the time-out can end the read. If the second try had
    // lost the setting, the test would hang here.
    Greet("stall");
    CHECK_FALSE(socket.ReceiveTail(tail, code, text));
    CHECK(code == KelResult::Io);
    CHECK(text.GetView().ends_with(L"Time out"));
}

TEST_CASE_FIXTURE(Client, "a send that the server stops taking or cuts off fails with the socket's reason") {
    // These 32 MiB are meant to be far more than the buffers of both ends take in. A short block
    // could vanish into them, and Write would succeed although the server reads nothing.
    const std::string bytes(32 << 20, 'a');
    // Data that reaches a connection already closed by the peer is answered with a reset, which is
    // why "close" and "reset" share a reason.
    const struct {
        const char* ending;
        const wchar_t* reason;
    } cases[] = {
        {"deaf", L"Time out"},
        {"reset", L"Connection was reset by remote machine"},
        {"close", L"Connection was reset by remote machine"},
    };
    for (const auto& c : cases) {
        socket.SetTimeOuts(0, 1);
        REQUIRE(Connect("GOOD"));
        Greet(c.ending);
        CHECK_FALSE(socket.Write(bytes.data(), bytes.size(), code, text));
        CHECK(Outcome() ==
              KelFormat(L"3 SSL write error: [sending data localhost:%d]: %s", PeerPort("GOOD"), c.reason));
        // The reason is a plain pointer, so it is wrapped in a CKelString to compare the text and
        // not the address.
        CHECK(socket.HasTimedOut() == (c.reason == CKelString(L"Time out")));
        CHECK_FALSE(socket.IsOpen());
    }
}

// The second handshake is the first one again, which a server that said nothing to would not answer either.
TEST_CASE_FIXTURE(Client, "a handshake that never comes fails with the I/O time-out, and is not tried again") {
    // The system completes the TCP connection from the listener's backlog although nobody accepts
    // it. Connect therefore gets as far as the handshake and waits there for an answer.
    const LoopbackListener silent;
    socket.SetTimeOuts(0, 1);
    CHECK_FALSE(socket.Connect("127.0.0.1", silent.Port(), true, code, text));
    CHECK(Outcome() ==
          KelFormat(L"3 cannot switch to SSL mode: [receiving data 127.0.0.1:%d]: Time out", silent.Port()));
    CHECK_FALSE(socket.IsOpen());
    // The one attempt is still in the backlog. Once it is taken out, another one waiting would be
    // the connection of a second try.
    REQUIRE(silent.HasWaiting());
    static_cast<void>(silent.Accept());
    CHECK_FALSE(silent.HasWaiting());
}

// Wine now and then tells of a reset that came before the receive as of a close, so the reset is tried many times.
TEST_CASE_FIXTURE(Client,
                  "a handshake that the server resets or closes after the hello fails with the socket's reason") {
    constexpr int kTries = 40;
    const struct {
        const char* server;
        const wchar_t* reason;
    } cases[] = {
        {"RESET_AFTER_HELLO", L"Connection was reset by remote machine"},
        {"CLOSED_AFTER_HELLO", L"Broken pipe (upload/download dropped by server)"},
    };
    for (const auto& c : cases) {
        const CKelString expected =
            KelFormat(L"3 cannot switch to SSL mode: [receiving data localhost:%d]: %s", PeerPort(c.server), c.reason);
        // Wrong outcomes are counted instead of failing one by one, so the message shows how often
        // it happened, as in "3 of 40", with the last of them.
        int wrong = 0;
        CKelString last;
        for (int i = 0; i < kTries; ++i) {
            CHECK_FALSE(Connect(c.server));
            if (Outcome() != expected) {
                ++wrong;
                last = Outcome();
            }
        }
        CHECK_MESSAGE(wrong == 0, wrong, " of ", kTries, ": ", last);
    }
}

// Under TLS 1.3 the server misses or refuses the certificate only after the client's handshake is over.
TEST_CASE_FIXTURE(
    Client,
    "a server that wants a client certificate gets it from the file, and one that misses or refuses it says so, "
    "as a send after it does") {
    const struct {
        const char* certificate;
        const wchar_t* outcome;  // in which "PORT" stands for the server's
    } refused[] = {
        {nullptr,
         L"7 getting tail: [receiving data localhost:PORT]: Client certificate is required for this connection"},
        {"STRANGE_CLIENT_CERTIFICATE",
         L"7 getting tail: SSL read error: [receiving data localhost:PORT]: error:0A000418:SSL routines::tlsv1 alert "
         L"unknown ca[a000418] (SSL alert number 48)"},
    };
    for (const auto& c : refused) {
        // An empty path means that no client certificate is offered.
        socket.SetClientCertificateFile(c.certificate ? PeerText(c.certificate) : CKelString());
        REQUIRE(Connect("APACHE_CLIENT_PORT"));
        // Connect has already succeeded in both cases, so this read is the first call that can
        // tell of the refusal.
        CHECK_FALSE(socket.ReceiveTail(tail, code, text));
        CKelString outcome = c.outcome;
        outcome.Replace(L"PORT", KelFormat(L"%d", PeerPort("APACHE_CLIENT_PORT")));
        CHECK(Outcome() == outcome);
        // TLS has ended the connection, and the socket has no error to tell.
        CHECK_FALSE(socket.Send("a", 1, code, text));
        // The row of zeros is how OpenSSL prints error code 0, that is, no error in its queue.
        CHECK(Outcome() == KelFormat(L"3 [sending data localhost:%d]: server closed connection when we were writing to "
                                     L"it: error:00000000:lib(0)::reason(0)[0]",
                                     PeerPort("APACHE_CLIENT_PORT")));
    }

    // The same socket is used again after both refusals, so nothing of them may linger in the new
    // connection.
    socket.SetClientCertificateFile(PeerText("CLIENT_CERTIFICATE"));
    REQUIRE(Connect("APACHE_CLIENT_PORT"));
    REQUIRE(Fetch("/echo"));
    // Find gives a negative value when there is no match. Position 0 would be wrong too, because
    // the status line comes first.
    CHECK(tail.Find("X-Client: Test Client\r\n") > 0);
}

// Under TLS 1.3 the server has sent its certificate before the client answers its request for one.
TEST_CASE("a client certificate goes to no server that fails the check, on neither try") {
    // Asks the server, over a separate connection without TLS, what it got from its clients.
    // ReceiveTail collects the lines until the server closes.
    const auto heard = [](const std::string& server) {
        Client report;
        REQUIRE(report.socket.Connect("localhost", PeerPort(server.c_str()), false, report.code, report.text));
        REQUIRE(report.socket.Send("?", 1, report.code, report.text));
        REQUIRE(report.socket.ReceiveTail(report.tail, report.code, report.text));
        return std::string(report.tail.GetView());
    };
    // The last field has one line for each handshake: a good server is content with one, while a
    // refused server is tried twice and must come away empty both times.
    const struct {
        const char* server;
        const wchar_t* outcome;  // in which "PORT" stands for the server's
        const char* heard;
    } cases[] = {
        {"ASKING_GOOD", L"0 ", "Test Client\n"},
        {"ASKING_STRANGER",
         L"2 [negotiating SSL localhost:PORT]: No Certificate or it does not verify (error 20): unable to get local "
         L"issuer certificate",
         "refused\nrefused\n"},
        {"ASKING_WRONG_NAME",
         L"2 [negotiating SSL localhost:PORT]: Name in certificate 'other.test' doesn't match server name 'localhost'",
         "refused\nrefused\n"},
    };
    // The suffix makes names such as ASKING_GOOD_TLS12. Both versions are run because the client's
    // certificate has a different place in each handshake.
    for (const char* version : {"_TLS12", "_TLS13"}) {
        for (const auto& c : cases) {
            const std::string server = c.server + std::string(version);
            CAPTURE(server);
            Client client;
            client.socket.SetClientCertificateFile(PeerText("CLIENT_CERTIFICATE"));
            CKelString outcome = c.outcome;
            outcome.Replace(L"PORT", KelFormat(L"%d", PeerPort(server.c_str())));
            CHECK(client.Connect(server.c_str()) == (outcome == L"0 "));
            CHECK(client.Outcome() == outcome);
            // The server is asked only after Connect has returned, when both tries are over.
            CHECK(heard(server) == std::string(c.heard));
        }
    }
}

TEST_CASE_FIXTURE(Client, "an unusable client certificate file fails the connection") {
    // Each outcome is a fragment to be found in the text, so for the missing file it is enough
    // that the file is named. A certificate without a key and one with an elliptic key fail alike,
    // as an RSA key is expected.
    const struct {
        CKelString path;
        const wchar_t* outcome;
    } cases[] = {
        {PeerText("KEYLESS_CERTIFICATE"), L"5 Failed to parse RSA PEM key"},
        {PeerText("ELLIPTIC_CERTIFICATE"), L"5 Failed to parse RSA PEM key"},
        {L"C:\\windows\\win.ini", L"5 Failed to parse PEM certificate"},
        {L"C:\\missing.pem", L"missing.pem"},
    };
    for (const auto& c : cases) {
        socket.SetClientCertificateFile(c.path);
        // GOOD accepts connections in the tests above, so the failure here comes from the file.
        CHECK_FALSE(Connect("GOOD"));
        CHECK_MESSAGE(Outcome().Find(c.outcome) >= 0, Outcome());
    }
}
