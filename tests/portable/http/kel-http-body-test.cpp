// Bodies in both directions: in memory and in files, whole, cut and without end.
#include "tests/portable/http/http-call.h"

#include "portable/file/kel-chunk-reader.h"
#include "portable/http/kel-http-connection.h"
#include "tests/support/temp-folder.h"

namespace {

using Then = ScriptedReply::Then;

constexpr int kMiB = 1 << 20;
const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

}  // namespace

TEST_CASE("a body arrives whole in memory and in a file, however its end is told") {
    const Transport transport = EachTransport();
    const std::string body = Pattern(0x91005);
    const struct {
        const char* name;
        ScriptedReply reply;
        std::string body;
    } cases[] = {
        {"length", Answer("200 OK", "", body), body},
        {"empty", Answer("200 OK"), ""},
        {"no content", {"HTTP/1.1 204 No Content\r\n\r\n"}, ""},
        // A 204 has no body whatever its head says, and what follows it is not the next answer's.
        {"no content, with a length", {"HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n"}, ""},
        {"no content, in chunks", {"HTTP/1.1 204 No Content\r\nTransfer-Encoding: chunked\r\n\r\n"}, ""},
        {"no content, and bytes after it", {"HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello"}, ""},
        {"no content, in a coding that is not read",
         {"HTTP/1.1 204 No Content\r\nTransfer-Encoding: gzip\r\n\r\n"},
         ""},
        {"no content, with a length that is not read", {"HTTP/1.1 204 No Content\r\nContent-Length: x\r\n\r\n"}, ""},
        {"chunks", {kChunked + "5\r\n" + body.substr(0, 5) + "\r\n91000\r\n" + body.substr(5) + "\r\n0\r\n\r\n"}, body},
        {"chunks and a length",
         {kOk + "Content-Length: 9\r\n" + kChunked.substr(kOk.size()) + "2\r\nhi\r\n0\r\n\r\n"},
         "hi"},
        {"chunks in another case", {kOk + "Transfer-Encoding:  ChUnKeD  \r\n\r\n2\r\nhi\r\n0\r\n\r\n"}, "hi"},
        {"chunks named with a blank", {kOk + "Transfer-Encoding : chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n"}, "hi"},
        {"close", {kOk + "\r\n" + body, Then::Close}, body},
        {"after a 100", {"HTTP/1.1 100 Continue\r\n\r\n" + Answer("200 OK", "", body).bytes}, body},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        INFO(std::string(c.name));
        const ScriptedServer server{c.reply};
        HttpCall call(server.Url(), transport);
        CHECK(call.Perform() == "ok");
        CHECK((call.Body() == c.body));

        call.transaction.body.fileName = folder.Write(L"body", "stale").c_str();
        CHECK(call.Perform() == "ok");
        CHECK((folder.Read(L"body") == c.body));
        CHECK(call.transaction.body.length == c.body.size());
        CHECK(server.Requests().size() == 2);
    }
}

TEST_CASE("a body that is cut is never taken for a whole one") {
    const Transport transport = EachTransport();
    std::vector<ScriptedReply> replies = {{kOk + "A: b\r\nContent-Length: 10\r\n\r\n12345", Then::Close}};
    // Wine's WinINet shows its caller no difference between these and a whole body.
    if (transport == Transport::Socket) {
        replies.push_back({kChunked + "a\r\n12345", Then::Close});
        replies.push_back({kChunked + "5\r\n12345\r\n", Then::Close});
        replies.push_back({kOk + "A: b\r\n\r\n12345", Then::Reset});
    }
    const TempFolder folder;
    for (const ScriptedReply& reply : replies) {
        for (const std::wstring& file : {std::wstring(), folder.Path(L"body")}) {
            INFO(reply.bytes, " into ", file);
            const ScriptedServer server{reply};
            HttpCall call(server.Url(), transport);
            call.transaction.body.fileName = file.c_str();
            CHECK(call.Perform() != "ok");
            CHECK(call.Header("a") == "");
        }
    }
}

TEST_CASE("malformed chunks are refused with their reason") {
    const struct {
        std::string chunks;
        std::string reason;
    } cases[] = {
        {"1a;x\r\n", "bad chunk length: 1a;x"},
        {"5\r\nhello\r\n\r\n\r\n5\r\nworld\r\n0\r\n\r\n", "bad chunk length: "},
        {" 5\r\nhello\r\n0\r\n\r\n", "bad chunk length:  5"},
        {"10000000000000002\r\nhi\r\n0\r\n\r\n", "bad chunk length: 10000000000000002"},
        {"2 ;x\r\nhi!\r\n", "bad chunk closing: !"},
        {"0\r\nTrailer: 1\r\n\r\n", "bad chunk closing: Trailer: 1"},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        const ScriptedServer server{{kChunked + c.chunks}};
        HttpCall call(server.Url());
        CHECK(call.Perform() == "7: Receiving body: " + c.reason);
        call.transaction.body.fileName = folder.Path(L"body").c_str();
        CHECK(call.Perform() == "7: Cannot download file: " + c.reason);
    }
}

TEST_CASE("a body of unannounced length fails at the bound of memory") {
    const Transport transport = EachTransport();
    const std::string block(kMiB, 'x');
    const ScriptedReply replies[] = {
        {.bytes = kOk + "\r\n", .then = Then::Close, .block = block, .repeats = 33},
        {.bytes = kChunked, .then = Then::Close, .block = "100000\r\n" + block + "\r\n", .repeats = 33},
    };
    for (const ScriptedReply& reply : replies) {
        const ScriptedServer server{reply};
        CHECK_HAS(HttpCall(server.Url(), transport).Perform(),
                  "5: Receiving body: Response body is too long for memory");
    }
}

TEST_CASE("a body announced as too large for memory goes to a temporary file, if the caller accepts that") {
    const ScriptedServer server{
        {.bytes = kOk + "Content-Length: 33554432\r\n\r\n", .block = std::string(kMiB, 'x'), .repeats = 32}};
    HttpCall call(server.Url(), EachTransport());
    CHECK(call.Perform() == "5: Response body is too long for memory, 33554432 bytes");

    call.transaction.acceptBodyInFile = true;
    REQUIRE(call.Perform() == "ok");
    const CKelString file = call.transaction.body.fileName;
    WIN32_FILE_ATTRIBUTE_DATA facts = {};
    CHECK(GetFileAttributesExW(file, GetFileExInfoStandard, &facts));
    CHECK(facts.nFileSizeLow == 32 * kMiB);
    call.transaction.Reset();
    CHECK(GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES);
}

TEST_CASE("an error's body leaves the caller's file alone") {
    const ScriptedServer server{Answer("404 Gone", "", "sorry")};
    const TempFolder folder;
    HttpCall call(server.Url(), EachTransport());
    call.transaction.body.fileName = folder.Write(L"body", "mine").c_str();
    CHECK_HAS(call.Perform(), "7: Server says: Gone (");
    CHECK(call.Body() == "sorry");
    CHECK(folder.Read(L"body") == "mine");
}

TEST_CASE("a download reports each full piece, and a cut one starts again") {
    const std::string body = Pattern(40000);
    const ScriptedServer server{{Answer("200 OK", "", body).bytes.substr(0, 100), Then::Close},
                                Answer("200 OK", "", body)};
    const TempFolder folder;
    HttpCall call(server.Url());
    call.transaction.body.fileName = folder.Path(L"body").c_str();
    call.transaction.reportProgress = true;
    CHECK(call.Perform() == "ok");
    CHECK((folder.Read(L"body") == body));
    CHECK(call.received == std::vector<int64_t>{-1, 32768});

    call.refusedFrom = 1;
    CHECK(call.Perform() == "10: Cannot download file: enough");
}

TEST_CASE("an upload reports its progress, and stops when that is refused") {
    const ScriptedServer server{Answer("200 OK")};
    const TempFolder folder;
    CKelFileChunkReader reader;
    reader.SetPath(folder.Write(L"body", Pattern(70000)).c_str());
    HttpCall call(server.Url(), EachTransport());
    call.transaction.bodySource = &reader;
    call.transaction.reportProgress = true;
    CHECK(call.Perform("POST") == "ok");
    CHECK(call.sent == std::vector<int64_t>{32768, 65536, 70000});

    call.refusedFrom = 65536;
    const std::string failure = call.Perform("POST");
    CHECK_HAS(failure, "10: ");
    CHECK_HAS(failure, "enough");
    CHECK(server.Requests().size() == 1);
}

TEST_CASE("a file that shrinks during its upload fails the request") {
    struct ShrinkingCall : HttpCall {
        using HttpCall::HttpCall;
        bool OnProgress(KelHttpProgressKind kind, int64_t, KelResult&, CKelString&) override {
            if (kind == KelHttpProgressKind::Sending)
                folder.Write(L"body", Pattern(32768));
            return true;
        }
        TempFolder folder;
    };
    const ScriptedServer server{Answer("200 OK")};
    ShrinkingCall call(server.Url(), EachTransport());
    CKelFileChunkReader reader;
    reader.SetPath(call.folder.Write(L"body", Pattern(70000)).c_str());
    reader.SetReopenPerChunk(true);
    call.transaction.bodySource = &reader;
    call.transaction.reportProgress = true;
    CHECK_HAS(call.Perform("POST"), "Uploaded file shorter than promised: expected 70000, actual 32768 bytes");
    CHECK(server.Requests().empty());
}

TEST_CASE("WinINet refuses an upload that its 32-bit length cannot tell") {
    const ScriptedServer server{Answer("200 OK")};
    const TempFolder folder;
    const std::wstring path = folder.Path(L"sparse");
    {
        const CKelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        REQUIRE(SetFilePointerEx(file, {.QuadPart = MAXDWORD}, nullptr, FILE_BEGIN));
        REQUIRE(SetEndOfFile(file));
    }
    CKelFileChunkReader reader;
    reader.SetPath(path.c_str());
    HttpCall call(server.Url(), Transport::WinInet);
    call.transaction.bodySource = &reader;
    call.transaction.bodySuffix = "one too many";
    CHECK(call.Perform("POST") == "5: file too long to upload");
}
