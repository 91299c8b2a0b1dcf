// What servers and auto-config scripts control: URLs, responses, cookies and shell patterns.
#include "portable/http/kel-http-target.h"

#include "portable/base/kel-base.h"
#include "portable/http/kel-http-body.h"
#include "portable/http/kel-http-cookies.h"
#include "portable/http/kel-http-head.h"
#include "portable/http/kel-http-log.h"
#include "portable/http/proxy/kel-pac-pattern.h"
#include "portable/net/kel-site-key.h"
#include "tests/sweep/sweep.h"

namespace {

bool Explained(bool succeeded, KelResult code, const CKelString& text) {
    SweepRequire(succeeded || (code != KelResult::Ok && !text.IsEmpty()), "a refusal has a code and a text");
    return succeeded;
}

bool FeedUrl(const std::string& input) {
    const CKelString text = Widen(input);
    CKelString key;
    GetSiteKey(key, text, {.withSuffix = true});
    GetSiteKey(key, text, {.withScheme = true, .capitalise = true});
    KelUrlUnescape(Bytes(input));
    KelUrlEscape(text, true);
    const CKelString masked = KelHttpMaskUrlCredentials(text);
    CKelUrl url;
    if (!url.Crack(text))
        return false;
    const CKelStringA target = KelHttpRequestTargetOf(url);
    SweepRequire(target[0] == '/', "a request target starts with a slash");
    const auto breaksTarget = [](char c) { return c == '#' || c == 0x7F || static_cast<uint8_t>(c) <= ' '; };
    SweepRequire(std::ranges::none_of(target.GetView(), breaksTarget),
                 "a request target holds no fragment, blank or control byte");
    // Without "//", a password with a blank in it passes for the end of a URL.
    const std::wstring_view password = url.GetPassword();
    CKelUrl shown;
    SweepRequire(password.empty() || password.find_first_of(L"\r\n\t '\"|[]") != password.npos ||
                     !shown.Crack(masked) || password != shown.GetPassword(),
                 "the log shows no password");
    return true;
}

// Connects `socket` to a peer on loopback that has sent `bytes` and closed. Nothing that it says is acted on.
void Receive(const std::string& bytes, CKelSocket& socket) {
    static sockaddr_in address = {AF_INET, 0, {{{127, 0, 0, 1}}}, {}};
    KelResult code = KelResult::Ok;
    CKelString text;
    static const SOCKET listener = [&] {
        SweepRequire(KelSocketStartup(code, text), "starting sockets");
        const SOCKET created = ::socket(AF_INET, SOCK_STREAM, 0);
        int size = sizeof(address);
        auto* const name = reinterpret_cast<sockaddr*>(&address);
        SweepRequire(
            bind(created, name, size) == 0 && getsockname(created, name, &size) == 0 && listen(created, 1) == 0,
            "listening");
        return created;
    }();
    SweepRequire(socket.Connect("127.0.0.1", ntohs(address.sin_port), false, code, text), "connecting");
    const CKelHolder<SOCKET, closesocket> peer(accept(listener, nullptr, nullptr));
    SweepRequire(send(peer, bytes.data(), static_cast<int>(bytes.size()), 0) == std::ssize(bytes), "sending");
}

bool FeedResponse(const std::string& input) {
    CKelHttpTransaction response;
    CKelHttpResponseBody& body = response.body;
    KelResult code = KelResult::Ok;
    CKelString text;
    CKelStringA line;
    if (!KelHttpParseHeaderText(Bytes(input), "GET", response.status, response.reason, response.headers, body.length,
                                text))
        Explained(false, KelResult::Protocol, std::exchange(text, {}));

    CKelSocket socket;
    Receive(input, socket);
    bool close = false;
    const bool whole = KelHttpReceiveResponseHead(socket, "GET", body.length, response.headers, response.status,
                                                  response.reason, close, code, text) &&
                       KelHttpReceiveBody(socket, true, body.length, body.text, code, text);
    KelHttpHeaderMapLogText(response.headers, line);
    response.peerVersion = CKelHttpPeerVersion(response.GetHeader("server"));
    return Explained(whole, code, text);
}

bool FeedChunks(const std::string& input) {
    CKelSocket socket;
    Receive(input, socket);
    CKelStringA body;
    KelResult code = KelResult::Ok;
    CKelString text;
    const bool whole = KelHttpReceiveBody(socket, true, kKelHttpChunked, body, code, text);
    SweepRequire(body.GetView().size() <= input.size(), "a body is no longer than what was sent");
    return Explained(whole, code, text);
}

bool FeedSetCookie(const std::string& input) {
    CKelHttpFields jar;
    bool changed = false;
    KelHttpParseSetCookie(Bytes(input), jar, changed);
    for (const auto& cookie : jar)
        SweepRequire(cookie.key.FindOneOf(";=\n") < 0 && cookie.value.FindOneOf(";\n") < 0,
                     "a cookie holds no separator");
    return changed;
}

// The pattern, a bar, and the text.
bool FeedPattern(const std::string& input) {
    const size_t bar = std::min(input.find('|'), input.size());
    return KelShellExpressionMatches(input.substr(std::min(bar + 1, input.size())), input.substr(0, bar));
}

const SweepTarget kUrl("url",
                       {"https://user:pa?ss@www.example.co.uk:8443/a/../b%20c?q=1#f", "file:///C:/dir/a.txt",
                        "mailto:a@b.org", "http://127.0.0.1:80", "exe://Program Name.exe", "http://h/\xDA\xE2?\xF0"},
                       {"://", ":", "@", "/", "?", "#", ".", "..", "%", "%2", "%c3", "[", ".com",
                        "about:", "file:", "www."},
                       FeedUrl);

const SweepTarget kResponse(
    "response-head",
    {"HTTP/1.1 200 OK\r\nServer: 1.2.3.4 x\r\nA: b;\r\na: c\r\nContent-Length: 2\r\n\r\nhi",
     "HTTP/1.0 302\nConnection: close\nTransfer-Encoding: chunked\n\n1\r\na\r\n0\r\n\r\n",
     "HTTP/1.1 302 Found\r\nX-A: 1\r\n\tLocation: /a\r\n Content-Length: 1\r\nLocation: /b\r\n\r\n"},
    {"Content-Length: ", "Transfer-Encoding: chunked\r\n", "HTTP/1.1 ", ":", " ", "\t", ";"}, FeedResponse);

const SweepTarget kChunks("chunked-body",
                          {"5\r\nhello\r\n1A \r\nabcdefghijklmnopqrstuvwxyz \r\n0\r\n\r\n", "1\na\n0\n\n"},
                          {"0\r\n", "3fffffff", "40000000", "2000000", ";x=y", " ", "\t"}, FeedChunks);

const SweepTarget kSetCookie("set-cookie",
                             {"a=1; Path=/; expires=Sun, 06 Nov 1994 08:49:37 GMT; secure; b=\"x=y\" ; c"},
                             {";", "=", " ", "\t", "SameSite", ",", "\n"}, FeedSetCookie);

const SweepTarget kPattern("shell-pattern", {"*.exam?le.*|www.example.com", "a^?^*^.*a*a*|ab.aaaaaaaa"},
                           {"*", "?", "^", "^.", "^?", "^*", "*a", "a"}, FeedPattern);

}  // namespace
