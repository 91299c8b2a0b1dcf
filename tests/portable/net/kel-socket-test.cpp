// The plain socket against a peer in the test's own hands.
#include "portable/net/kel-socket.h"

#include <string>

#include "tests/portable/net/recording-progress.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/loopback-listener.h"
#include "tests/support/peer-environment.h"
#include "tests/support/test.h"

namespace {

struct Link {
    void Connect() {
        REQUIRE(socket.Connect("localhost", listener.Port(), false, code, text));
        peer = listener.Accept();
    }
    void PeerSends(const std::string& bytes) {
        REQUIRE(send(peer, bytes.data(), bytes.size(), 0) == int(bytes.size()));
    }
    std::string PeerReadsToEnd() {
        std::string bytes;
        char block[4096];
        for (int count; (count = recv(peer, block, sizeof(block), 0)) > 0;)
            bytes.append(block, count);
        return bytes;
    }
    // The line, with '$' at the end of the stream, or the code and the text.
    CKelString NextLine() {
        CKelStringA line = "stale";
        bool end = false;
        if (!socket.ReceiveLine(line, end, code, text))
            return KelFormat(L"%d ", code) + text;
        return CKelString(line) + (end ? L"$" : L"");
    }
    CKelString Bracket(const wchar_t* action) const {
        return KelFormat(L"[%s localhost:%d]: ", action, listener.Port());
    }

    LoopbackListener listener;
    SocketHolder peer;
    CKelSocket socket;
    KelResult code = KelResult::Ok;
    CKelString text;
};

}  // namespace

TEST_CASE_FIXTURE(Link, "lines end with LF, CR LF or the stream, and have a bound") {
    const struct {
        std::string sent;
        CKelString first;
    } cases[] = {
        {"a b\r\nc", L"a b"},
        {"\nc", L""},
        {"a", L"a$"},
        {"a\rb", L"7 No LF after CR at the end of line"},
        {std::string(32768, 'a') + "\r\n", CKelString(L'a', 32768)},
        {std::string(32769, 'a'), L"7 line too long"},
        {std::string(32769, '\r'), L"7 line too long"},
    };
    for (const auto& c : cases) {
        Connect();
        PeerSends(c.sent);
        peer.Free();
        CHECK(NextLine() == c.first);
    }
}

TEST_CASE_FIXTURE(Link, "lines, blocks and the tail share one stream, and only a drop loses what is unread") {
    socket.SetTimeOuts(60, 60);
    Connect();
    PeerSends("one\ntwo\nunread\n");
    CHECK(NextLine() == L"one");
    CHECK(socket.Send("?", 1, code, text));
    CHECK(NextLine() == L"two");
    socket.DropUnread();

    PeerSends("abc" + std::string(40000, '\0'));
    shutdown(peer, SD_SEND);
    std::string_view block;
    CHECK(socket.ReceiveBlock(2, block, code, text));
    CHECK(block == "ab");
    CKelStringA tail = "+";
    CHECK(socket.ReceiveTail(tail, code, text));
    CHECK((tail.GetView() == "+c" + std::string(40000, '\0')));
    CHECK(code == KelResult::Ok);
}

TEST_CASE_FIXTURE(Link, "output leaves in full blocks, each after a progress report that may refuse it") {
    RecordingProgress progress;
    progress.scaleMultiplier = 1;
    socket.SetProgress(&progress);
    Connect();
    std::string bytes;
    while (bytes.size() < 70000)
        bytes += std::to_string(bytes.size());
    CHECK(socket.WriteByte('>', code, text));
    CHECK(socket.Write(bytes.data(), bytes.size(), code, text));
    CHECK(progress.positions == std::vector<int64_t>{32767, 65535});

    progress.refuse = true;
    CHECK_FALSE(socket.Write(bytes.data(), bytes.size(), code, text));
    CHECK(text == L"enough");
    socket.CloseQuietly();
    CHECK((PeerReadsToEnd() == ">" + bytes.substr(0, 65535)));
}

TEST_CASE_FIXTURE(Link, "a reset or a silent peer fails the receive and closes the socket") {
    REQUIRE(socket.Connect("localhost", PeerPort("RESETTING"), false, code, text));
    CHECK(socket.Send("?", 1, code, text));
    CHECK(NextLine().GetView().ends_with(L"]: Connection was reset by remote machine"));
    CHECK(code == KelResult::Io);
    CHECK_FALSE(socket.IsOpen());
    CHECK_FALSE(socket.IsBusy());

    socket.SetTimeOuts(0, 1);
    Connect();
    CHECK(NextLine() == L"3 receiving line: " + Bracket(L"receiving data") + L"Time out");
}

TEST_CASE_FIXTURE(Link, "a send to a peer that has gone fails and closes the socket") {
    Connect();
    peer.Free();
    const std::string bytes(16 << 20, 'a');
    CHECK_FALSE(socket.Write(bytes.data(), bytes.size(), code, text));
    CHECK(code == KelResult::Io);
    CHECK(text.Find(Bracket(L"sending data")) == 0);
    CHECK_FALSE(socket.IsOpen());

    AssertRecorder recorder;
    CHECK_FALSE(socket.Send("", 0, code, text));
    CHECK(recorder.Take() == "kel-socket:1557!");
}

TEST_CASE_FIXTURE(Link, "a stop request outlasts the connection") {
    socket.RequestStop();
    Connect();
    CHECK(NextLine() == L"10 receiving line: stopped by user");
    Connect();
    CHECK(socket.Write("a", code, text));
    CHECK_FALSE(socket.Flush(code, text));
    CHECK(code == KelResult::Stopped);
}

TEST_CASE_FIXTURE(Link, "a failed connect names its step and its peer") {
    const LoopbackListener nobody(LoopbackListener::Mode::Refusing);
    for (const int timeOut : {0, 60}) {
        socket.SetTimeOuts(timeOut, 60);
        CHECK_FALSE(socket.Connect("127.0.0.1", nobody.Port(), false, code, text));
        CHECK(code == KelResult::Io);
        CHECK(text == KelFormat(L"[%s 127.0.0.1:%d]: Connection refused",
                                timeOut ? L"establishing connection" : L"connecting", nobody.Port()));
        CHECK_FALSE(socket.IsOpen());
    }
    const LoopbackListener full(LoopbackListener::Mode::Full);
    socket.SetTimeOuts(1, 60);
    CHECK_FALSE(socket.Connect("127.0.0.1", full.Port(), false, code, text));
    CHECK(code == KelResult::Io);
    CHECK(text == KelFormat(L"[waiting for connection 127.0.0.1:%d]: Connection timeout", full.Port()));

    CHECK_FALSE(socket.Connect("", 80, false, code, text));
    CHECK(code == KelResult::BadInput);
    CHECK(text == L"empty IP name");

    // No resolver is asked about a label of more than 63 characters.
    const CKelStringA nowhere('a', 64);
    CHECK_FALSE(socket.Connect(nowhere, 80, false, code, text));
    CHECK(code == KelResult::Io);
    CHECK(text == L"[resolving IP name " + CKelString(nowhere) +
                      L":80]: Host not found (Server name incorrect or No connection to Internet)");
}

TEST_CASE("a WinSock error has a text and a result code") {
    const struct {
        int error;
        const wchar_t* outcome;
    } cases[] = {
        {WSAEMFILE, L"8 [a p]: No more file descriptors are available"},
        {WSAEINVAL, L"5 [a p]: Invalid argument"},
        {WSAEBADF, L"5 [a p]: Bad socket descriptor"},
        {0, L"3 [a p]: Broken pipe (upload/download dropped by server)"},
        {77, L"3 [a p]: Socket error 77"},
    };
    for (const auto& c : cases) {
        KelResult code = KelResult::Ok;
        CKelString text;
        CHECK_FALSE(KelSocketErrorText(c.error, "a", L"p", code, text));
        CHECK(KelFormat(L"%d ", code) + text == c.outcome);
    }
}

TEST_CASE("only address literals in the three private ranges are private") {
    for (const CKelStringA text : {"10.0.0.1", "172.16.0.0", "172.31.255.255", "192.168.1.1"})
        CHECK_MESSAGE(KelIsPrivateAddress(text), text);
    for (const CKelStringA text :
         {"11.0.0.1", "172.15.0.1", "172.32.0.1", "192.169.0.1", "127.0.0.1", "10.example.test",
          "10.0.0.1.example.test", "10.0.0.256", "010.0.0.1", "10.0.0.", ""})
        CHECK_MESSAGE(!KelIsPrivateAddress(text), text);
}
