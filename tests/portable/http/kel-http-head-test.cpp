// The heads that our own socket sends, those that the client accepts, and the framing of a body that neither
// transport accepts.
#include "tests/portable/http/http-call.h"

#include "portable/base/kel-osver.h"
#include "portable/http/kel-http-head.h"

using Then = ScriptedReply::Then;

TEST_CASE("the request head has its lines in a fixed order, and a Host without a port") {
    const ScriptedServer server{Answer("200 OK")};
    HttpCall call(server.Url("/a/b?c=d"));
    call.transaction.headerLines = "X-One: 1\r\nDate: today\r\n";
    call.transaction.bodyPrefix = "<";
    call.transaction.requestBody = "body";
    call.transaction.bodySuffix = ">";
    REQUIRE(call.Perform("POST") == "ok");
    const ScriptedRequest request = server.Requests().at(0);
    CHECK(request.head ==
          "POST /a/b?c=d HTTP/1.1\r\nContent-Length: 6\r\nX-One: 1\r\nDate: today\r\nHost: 127.0.0.1\r\n"
          "Connection: Keep-Alive\r\nPragma: no-cache\r\nCache-Control: no-cache\r\nUser-Agent: " +
              std::string(kKelHttpAgent) + " (" + Printable(g_strOsName.GetView()) + ")\r\n\r\n");
    CHECK(request.body == "<body>");

    call.transaction.Reset();
    REQUIRE(call.Perform() == "ok");
    CHECK(server.Requests().at(1).Header("Date").ends_with(" GMT"));
}

// Wine's WinINet would end the line at a CR, where a server may not, and takes a line that begins with a blank for one
// of its own, where a server takes it for the rest of the line before it. A line without its end would run into ours.
TEST_CASE(
    "a caller's line that holds a control byte, lacks its end, is empty or goes on the one before it is refused on "
    "both "
    "transports, and a tab is not") {
    const Transport transport = EachTransport();
    const ScriptedServer server{Answer("200 OK")};
    const struct {
        std::string lines;
        const char* name;  // as the refusal tells it
    } cases[] = {
        {"X-B: 2\rAuthorization: Bearer 1\r\n", "x-b"},
        {"X-A: 1\r\nX-B: 2\r\r\n", "x-b"},
        {"X-A: 1\r\nX-B: 2\r", "x-b"},
        {{"X-B: 2\0X: 1\r\n", 12}, "x-b"},
        {"X-B: \x01\r\n", "x-b"},
        {"X-B: \x1F\n", "x-b"},
        {"X-B: \x7F\r\n", "x-b"},
        {"X-A: 1\r\nX-B: 2", "x-b"},
        {"X-A: 1\r\n\r\nX-B: 2\r\n", ""},
        {"X-A: 1\n\n", ""},
        {"X-A: 1\r\n X-B: 2\r\n", ""},
        // What goes on a line is that line's, its secret too.
        {"Authorization: Basic\r\n\tdXNlcjpzZWNyZXQ=: x\r\n", ""},
    };
    for (const auto& c : cases) {
        CAPTURE(Printable(CKelString(CKelStringA(std::string_view(c.lines))).GetView()));
        HttpCall call(server.Url(), transport);
        call.transaction.headerLines = CKelStringA(std::string_view(c.lines));
        CHECK(call.Perform() == "5: bad header line '" + std::string(c.name) + "'");
    }
    CHECK(server.Requests().empty());

    // A LF alone ends a line, as every reader takes it, and a byte above 0x7F is no control byte.
    HttpCall call(server.Url(), transport);
    call.transaction.headerLines = "X-A: 1\t2\xE9\nX-B: 3\r\n";
    CHECK(call.Perform() == "ok");
    REQUIRE(server.Requests().size() == 1);
    CHECK_HAS(server.Requests().at(0).head, "\r\nX-A: 1\t2");
    CHECK_HAS(server.Requests().at(0).head, "\nX-B: 3\r\n");
}

TEST_CASE("a response's headers are kept by lower-case name, without those that frame the body") {
    const ScriptedServer server{
        {"HTTP/1.0 201 Made it\nX-A: \t one \r\nx-a:two\r\nConnection: close\r\n"
         "Server: KelSocket/1.2.3.4 beta\r\nContent-Length: 2\r\n\r\nhi"}};
    HttpCall call(server.Url());
    REQUIRE(call.Perform() == "ok");
    CHECK(call.transaction.status == 201);
    CHECK(call.transaction.reason == "Made it");
    CHECK(call.Header("x-a") == "one; two");
    CHECK(call.Header("connection") + call.Header("content-length") == "");
    CHECK(call.transaction.peerVersion.numbers[3] == 4);
    CHECK(call.transaction.peerVersion.rest == "beta");
    CHECK(call.Body() == "hi");
}

namespace {

// Held open by the server, so that a client that read on would wait for its time-out.
ScriptedReply Held(const std::string& bytes) {
    return {bytes, Then::AwaitHangUp};
}

}  // namespace

TEST_CASE("a malformed, cut or endless response head is refused with its reason, and the line is hung up at once") {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    struct Case {
        ScriptedReply reply;
        std::string failure;
    };
    const Case cases[] = {
        {Held(ok + "A: b\rc\r\n\r\n"), "7: No LF after CR at the end of line of HTTP header"},
        {Held(ok + "No colon\r\n\r\n"), "7: Bad HTTP header line: 'no colon'"},
        {Held(ok + "Content-Length: 1\r\nContent-Length: 1\r\n\r\nx"),
         "7: Duplicate Content-Length line in HTTP header"},
        {Held(ok + "Content-Length: -1\r\n\r\n"), "7: Bad Content-Length HTTP header: -1"},
        {Held(ok + "Content-Length: abc\r\n\r\nhello"), "7: Bad Content-Length HTTP header: abc"},
        // The first byte of the next line shows that no fold follows.
        {Held(ok + "Content-Length: abc\r\nX"), "7: Bad Content-Length HTTP header: abc"},
        {Held(ok + "No colon\r\nX-A: 1"), "7: Bad HTTP header line: 'no colon'"},
        // So does a CR, which can only begin the empty line.
        {Held(ok + "Content-Length: abc\r\n\r"), "7: Bad Content-Length HTTP header: abc"},
        {Held(ok + "No colon\r\n\r"), "7: Bad HTTP header line: 'no colon'"},
        {Held(ok + "Content-Length: 18446744073709551617\r\n\r\nx"),
         "7: Bad Content-Length HTTP header: 18446744073709551617"},
        {Held(ok + "Content-Length: 9223372036854775806\r\n\r\n"),
         "7: Bad Content-Length HTTP header: 9223372036854775806"},
        {Held(ok + "Transfer-Encoding: gzip\r\n\r\nhello"), "7: Unsupported Transfer-Encoding HTTP header: gzip"},
        {Held(ok + "Content-Length: 100\r\nTransfer-Encoding: gzip\r\n\r\nhello"),
         "7: Unsupported Transfer-Encoding HTTP header: gzip"},
        {Held(Answer("4294967496 OK").bytes), "7: Bad HTTP header Status-Line: 'HTTP/1.1 4294967496 OK'"},
        {Held(Answer(" OK").bytes), "7: Bad HTTP header Status-Line: 'HTTP/1.1  OK'"},
        {Held("HTTP/2 200 OK\r\nContent-Length: 100\r\n\r\nhello"), "7: Bad HTTP header Status-Line: 'HTTP/2 200 OK'"},
        {Held("SMTP ready\r\n\r\n"), "7: Bad HTTP header Status-Line: 'SMTP ready'"},
        // A status line goes on with no other, and is refused as soon as it ends.
        {Held("SMTP ready\r\n"), "7: Bad HTTP header Status-Line: 'SMTP ready'"},
        {Held("HTTP/1.1 200OK\r\nX-A: 1\r\n"), "7: Bad HTTP header Status-Line: 'HTTP/1.1 200OK'"},
        {Held("\r\n"), "7: No HTTP Request-Line/Status-Line received"},
        {{ok + "A: b", Then::Close}, "3: socket closed while receiving HTTP header"},
        {{.bytes = ok, .block = std::string(1000, 'x'), .repeats = ScriptedReply::kForever}, "7: line too long"},
        {{.bytes = ok, .block = "A: " + std::string(1000, 'x') + "\r\n", .repeats = ScriptedReply::kForever},
         "7: HTTP header is longer than " + std::to_string(kKelHttpHeadLimit) + " bytes"},
        {{.block = "HTTP/1.1 100 Continue\r\n\r\n", .repeats = ScriptedReply::kForever},
         "7: More than 100 interim HTTP answers"},
        {{.block = "HTTP/1.1 103 Early Hints\r\n\r\n", .repeats = ScriptedReply::kForever},
         "7: More than 100 interim HTTP answers"},
    };
    for (const Case& c : cases) {
        const ScriptedServer server{c.reply};
        CHECK(HttpCall(server.Url()).Perform() == c.failure);
        CHECK(server.Requests().size() == 1);
        CHECK(server.HangUps() == (c.reply.then == Then::AwaitHangUp ? 1 : 0));
    }
}

// WinINet takes any version, but hands it on in the head's first line, which it writes again from the code that it
// reads there. Without "HTTP" in front, it takes the answer for one without a head, and then shows no sign of it.
TEST_CASE(
    "a status line of another protocol or version, or whose code is not three digits, is refused on both transports") {
    const Transport transport = EachTransport();
    const std::string noCode = "7: Bad HTTP header Status-Line without a code";
    const std::string noAnswer = "3: No answer from 127.0.0.1:PORT";
    const struct {
        std::string line;
        std::string winInet = {};  // the outcome over Wine's WinINet, where it differs
    } cases[] = {
        {"HTTP/2 200 OK"},
        {"HTTP/2.0 200 OK"},
        {"HTTPS/1.1 200 OK"},
        {"HTTP 200 OK"},
        {"HTTP/1.10 200 OK"},
        {"HTTP/1.a 200 OK"},
        {"HTTP/1.1x200 OK", noCode},
        {"HTTP/1.", noAnswer},
        {"HTTP/1.1", noAnswer},
        {"HTTP/1.1 ", noCode},
        {"HTTP/1.1 000", noCode},
        {"HTTP/1.1 000 None", noCode},
        {"HTTP/1.1 20", "7: Bad HTTP header Status-Line: 'HTTP/1.1 20 '"},
        {"HTTP/1.1 20 OK"},
        {"HTTP/1.1 42 Odd"},
        {"HTTP/1.1 0204 No Content", "ok"},
        {"HTTP/1.1 2000 OK"},
        {"HTTP/1.1 2147483647 OK"},
    };
    for (const auto& c : cases) {
        CAPTURE(c.line);
        const ScriptedServer server{Held(c.line + "\r\nContent-Length: 5\r\n\r\nhello")};
        HttpCall call(server.Url(), transport);
        std::string expected = "7: Bad HTTP header Status-Line: '" + c.line + "'";
        if (transport == Transport::WinInet && !c.winInet.empty())
            expected = c.winInet;
        if (const size_t at = expected.find("PORT"); at != expected.npos)
            expected.replace(at, 4, std::to_string(server.Port()));
        CHECK(call.Perform() == expected);
        CHECK(call.Body() == "");
        // Wine's WinINet may keep a connection whose answer it takes for whole, after the request has ended.
        if (transport == Transport::Socket)
            CHECK(server.HangUps() == 1);
    }
}

// Wine's WinINet skips a 100 alone, as many as come, and takes any other interim answer for the final one.
TEST_CASE("every interim answer is skipped, asked for or not, and its framing is not read; a 101 is final") {
    const Transport transport = EachTransport();
    const std::string hello = Answer("200 OK", "", "hello").bytes;
    std::string tooMany;
    for (int count = 0; count <= 100; ++count)
        tooMany += "HTTP/1.1 100 Continue\r\n\r\n";
    const struct {
        std::string interim;
        std::string socket;
        std::string winInet;
    } cases[] = {
        {"HTTP/1.1 100 Continue\r\n\r\n", "ok", "ok"},
        {"HTTP/1.1 102 Processing\r\n\r\n", "ok", "7: Server says: Processing (code 102)"},
        {"HTTP/1.1 103 Early Hints\r\nLink: </a>\r\nContent-Length: 5\r\n\r\n"
         "HTTP/1.1 199 Odd\r\nTransfer-Encoding: gzip\r\n\r\n",
         "ok", "7: Server says: Early Hints (code 103)"},
        {tooMany, "7: More than 100 interim HTTP answers", "ok"},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\n\r\n",
         "7: Server says: Switching Protocols (status code 101)", "7: Server says: Switching Protocols (code 101)"},
    };
    for (const auto& c : cases) {
        CAPTURE(c.interim);
        const ScriptedServer server{{c.interim + hello}};
        HttpCall call(server.Url(), transport);
        const std::string result = call.Perform();
        CHECK(result == (transport == Transport::Socket ? c.socket : c.winInet));
        CHECK(call.Body() == (result == "ok" ? "hello" : ""));
        if (result == "ok")
            CHECK(call.Header("link") == "");
    }
}

TEST_CASE("an answer to HEAD has no body, whatever its head announces, on both transports") {
    const Transport transport = EachTransport();
    for (const std::string framing : {"Content-Length: abc", "Content-Length: 5", "Transfer-Encoding: chunked",
                                      "Transfer-Encoding: gzip, chunked", "Content-Length: 5\r\nContent-Length: 6"}) {
        CAPTURE(framing);
        const ScriptedServer server{{"HTTP/1.1 200 OK\r\nX-A: 1\r\n" + framing + "\r\n\r\n"}};
        HttpCall call(server.Url(), transport);
        CHECK(call.Perform("HEAD") == "ok");
        CHECK(call.Header("x-a") == "1");
        CHECK(call.Body() == "");
        CHECK(call.transaction.body.length == 0);
    }
}

TEST_CASE("a head whose body has a length or a coding that the client cannot read is refused on both transports") {
    const Transport transport = EachTransport();
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunks = "\r\n5\r\nhello\r\n0\r\n\r\n";
    const struct {
        std::string reply;
        std::string failure;
    } cases[] = {
        {ok + "Content-Length: \r\n\r\nhello", "7: Bad Content-Length HTTP header: "},
        {ok + "Content-Length:  ;5\r\n\r\nhello", "7: Bad Content-Length HTTP header: ;5"},
        {ok + "Transfer-Encoding: gzip, chunked\r\n" + chunks,
         "7: Unsupported Transfer-Encoding HTTP header: gzip, chunked"},
        {ok + "Transfer-Encoding: chunked, chunked\r\n" + chunks,
         "7: Unsupported Transfer-Encoding HTTP header: chunked, chunked"},
        {ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: Chunked\r\n" + chunks,
         "7: Unsupported Transfer-Encoding HTTP header: chunked, Chunked"},
        {ok + "Transfer-Encoding: gzip\r\nContent-Length: 5\r\n\r\nhello",
         "7: Unsupported Transfer-Encoding HTTP header: gzip"},
        // Blanks and tabs around a name, or a line that goes on with the one before it.
        {ok + "Transfer-Encoding : gzip\r\n" + chunks, "7: Unsupported Transfer-Encoding HTTP header: gzip"},
        {ok + "Transfer-Encoding\t: gzip\r\n" + chunks, "7: Unsupported Transfer-Encoding HTTP header: gzip"},
        {ok + "Transfer-Encoding: chunked\r\n\tTransfer-Encoding: gzip\r\n" + chunks,
         "7: Unsupported Transfer-Encoding HTTP header: chunked Transfer-Encoding: gzip"},
    };
    for (const auto& c : cases) {
        const ScriptedServer server{Held(c.reply)};
        HttpCall call(server.Url(), transport);
        CHECK(call.Perform() == c.failure);
        CHECK(call.Body() == "");
        CHECK(server.Requests().size() == 1);
        // Wine's WinINet may keep a connection whose answer it takes for whole, after the request has ended.
        if (transport == Transport::Socket)
            CHECK(server.HangUps() == 1);
    }
}

TEST_CASE("a line that begins with a blank or a tab goes on with the header before it, on both transports") {
    const Transport transport = EachTransport();
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const struct {
        std::string head;
        std::string result;
        std::string folded;  // the value of X-A
    } cases[] = {
        {ok + "X-A: 1\r\n\tTransfer-Encoding: chunked\r\nContent-Length: 5\r\n", "ok", "1 Transfer-Encoding: chunked"},
        {ok + "X-A: 1\r\n\tContent-Length: 3\r\nContent-Length: 5\r\n", "ok", "1 Content-Length: 3"},
        {ok + "X-A: 1 \r\n\t 2:\t\r\n\t3:\r\nContent-Length: 5\r\n", "ok", "1 2: 3:"},
        // Wine's WinINet takes a line that begins with a blank for a header of its own, and drops one without a colon.
        {ok + "X-A: 1\r\n Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", "ok", "1 Transfer-Encoding: chunked"},
        {ok + "X-A: 1\r\n Content-Length: 3\r\nContent-Length: 5\r\n", "ok", "1 Content-Length: 3"},
        {ok + "X-A: 1 \r\n \t2\t\r\n\t 3\r\nContent-Length: 5\r\n", "ok", "1 2 3"},
        {ok + " X-A: 1\r\nContent-Length: 5\r\n", "7: Bad HTTP header line: ' x-a: 1'", ""},
    };
    for (const auto& c : cases) {
        if (transport == Transport::WinInet && c.head.find("\n ") != std::string::npos)
            continue;
        const ScriptedServer server{{c.head + "\r\nhello"}};
        HttpCall call(server.Url(), transport);
        CHECK(call.Perform() == c.result);
        CHECK(call.Header("x-a") == c.folded);
        CHECK(call.Body() == (c.result == "ok" ? "hello" : ""));
    }
}

// Wine's WinINet drops a line that begins with a blank and has no colon, and with it the coding that it adds.
TEST_CASE("a coding that goes on in a line of its own is refused, and lost over WinINet") {
    const Transport transport = EachTransport();
    const ScriptedServer server{
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n , gzip\r\n\r\n5\r\nhello\r\n0\r\n\r\n"}};
    HttpCall call(server.Url(), transport);
    const bool lost = transport == Transport::WinInet;
    CHECK(call.Perform() == (lost ? "ok" : "7: Unsupported Transfer-Encoding HTTP header: chunked , gzip"));
    CHECK(call.Body() == (lost ? "hello" : ""));
}

TEST_CASE("a head read from a text is taken whole, with or without the ends of its last lines") {
    const std::string ok = "HTTP/1.1 200 OK";
    const struct {
        std::string head;
        std::string value;  // of X-A
        int64_t length;
        const wchar_t* failure;
    } cases[] = {
        {ok + "\r\nX-A: 1\r\nContent-Length: 5\r\n\r\n", "1", 5, L""},
        {ok + "\r\nX-A: 1\r\nContent-Length: 5\r\n", "1", 5, L""},
        {ok + "\r\nX-A: 1\r\nContent-Length: 5", "1", 5, L""},
        {ok + "\r\nContent-Length: 5\r\nX-A: 1", "1", 5, L""},
        {ok + "\r\nContent-Length: 5\r\nX-A: 1\r\n\t2", "1 2", 5, L""},
        {ok, "", kKelHttpUnknownLength, L""},
        {ok + "\r\nX-A: 1\r\nContent-Length: abc", "1", kKelHttpUnknownLength, L"Bad Content-Length HTTP header: abc"},
        {ok + "\r\nX-A: 1\r\nNo colon", "1", kKelHttpUnknownLength, L"Bad HTTP header line: 'no colon'"},
    };
    for (const auto& c : cases) {
        CAPTURE(c.head);
        int32_t status = 0;
        CKelStringA reason;
        CKelHttpFields headers;
        int64_t length = 0;
        CKelString text;
        CHECK(KelHttpParseHeaderText(CKelStringA(std::string_view(c.head)), "GET", status, reason, headers, length,
                                     text) == (*c.failure == 0));
        CHECK(text == c.failure);
        CHECK(status == 200);
        CHECK(reason == "OK");
        const auto* value = headers.Lookup(CKelStringA("x-a"));
        CHECK(std::string(value ? value->value.GetString() : "") == c.value);
        CHECK(length == c.length);
    }
}

// Our own socket reads these chunks, as blanks and tabs may stand around a name and a value.
TEST_CASE("over WinINet, chunks that WinINet does not decode are refused") {
    const struct {
        const char* line;
        const char* coding;  // as WinINet reads it
    } cases[] = {
        {"Transfer-Encoding:\tchunked", "\tchunked"},
        {"Transfer-Encoding:chunked\t", "chunked\t"},
        {"Transfer-Encoding\t: chunked", ""},
    };
    for (const auto& c : cases) {
        CAPTURE(std::string(c.line));
        const ScriptedServer server{
            {"HTTP/1.1 200 OK\r\n" + std::string(c.line) + "\r\n\r\n2\r\nhi\r\n0\r\n\r\n", Then::Close}};
        HttpCall call(server.Url(), Transport::WinInet);
        CHECK(call.Perform() == "7: Unsupported Transfer-Encoding HTTP header: " + std::string(c.coding));
        CHECK(call.Body() == "");
    }
}

TEST_CASE("a decimal header that overflows or holds no digit is refused") {
    KelResult code = KelResult::Ok;
    CKelString text;
    int32_t number = 0;
    CHECK(KelHttpParseDecimal("2147483647 left", number, code, text));
    CHECK(number == INT32_MAX);
    for (const char* digits : {"2147483648", "4294967297", "12x", "", " 12"}) {
        CHECK_FALSE(KelHttpParseDecimal(digits, number, code, text));
        CHECK(text == L"bad number: " + CKelString(digits));
    }
}
