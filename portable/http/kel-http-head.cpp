// One parser, fed byte by byte, reads the heads of both transports.
#include "portable/http/kel-http-head.h"

#include "portable/net/kel-socket.h"

#include "portable/base/kel-osver.h"
#include "portable/text/kel-string-util.h"

namespace {

constexpr int32_t kLineLimit = 8190;
constexpr size_t kStatusDigits = 3;
constexpr char kBlanks[] = " \t";

bool ParseStatusLine(std::string_view line, int32_t& status, CKelStringA& reason) {
    constexpr std::string_view kVersion = "HTTP/1.";
    if (!line.starts_with(kVersion))
        return false;
    line.remove_prefix(kVersion.size());
    if (line.size() < 2 || line[0] < '0' || line[0] > '9' || line[1] != ' ')
        return false;
    line.remove_prefix(2);
    std::string_view code = line.substr(0, kStatusDigits);
    line.remove_prefix(code.size());
    uint64_t number = 0;
    // The client keeps the status 0 for an answer that never came.
    if (code.size() != kStatusDigits || !KelHttpTakeNumber(code, 10, INT32_MAX, number) || !code.empty() ||
        number == kKelHttpNoStatus || !(line.empty() || line.front() == ' '))
        return false;
    status = static_cast<int32_t>(number);
    reason = CKelStringA(line).Mid(1);
    return true;
}

class CHeadParser {
public:
    CHeadParser(CKelStringA& firstLine, CKelHttpFields& headers, int64_t& bodyLength)
        : m_firstLine(firstLine), m_headers(headers), m_bodyLength(bodyLength) {
        m_bodyLength = kKelHttpUnknownLength;
    }

    bool HasBegun() const { return m_bytesTaken > 0; }
    bool HasEnded() const { return m_ended; }
    bool HasFirstLine() const { return m_hasFirstLine; }
    bool WantsClose() const { return m_close; }

    // Makes the first line the status line of an answer to `method`, which is refused as soon as it ends.
    void ReadAnswerTo(const CKelStringA& method, int32_t& status, CKelStringA& reason) {
        m_answer = {&method, &status, &reason};
    }

    bool Take(char byte, CKelString& text) {
        if (++m_bytesTaken > kKelHttpHeadLimit)
            return KelFail(text, KelFormat(L"HTTP header is longer than %d bytes", kKelHttpHeadLimit));
        const bool afterCr = std::exchange(m_afterCr, byte == '\r');
        if (byte == '\n')
            return TakeLine(std::string_view(m_line, std::exchange(m_lineLength, 0)), text);
        if (afterCr)
            return KelFail(text, L"No LF after CR at the end of line of HTTP header");
        // The first byte of a line shows whether the header before it goes on; a CR there begins the empty line.
        if (m_lineLength == 0 && !IsBlank(byte) && !TakeHeldHeader(text))
            return false;
        if (byte == '\r')
            return true;
        if (m_lineLength == kLineLimit)
            return KelFail(text, L"line too long");
        m_line[m_lineLength++] = byte;
        return true;
    }

    // Gives a head the end of its last line, and the empty line, where they are missing.
    bool Finish(CKelString& text) { return HasEnded() || (Take('\n', text) && (HasEnded() || Take('\n', text))); }

private:
    // A line that begins with a blank or a tab goes on with the header before it, so each header is taken only once the
    // next line shows that it has ended.
    bool TakeLine(std::string_view line, CKelString& text) {
        if (m_hasFirstLine && !line.empty() && IsBlank(line.front()))
            return FoldIntoHeader(line, text);
        if (!TakeHeldHeader(text))
            return false;
        if (line.empty())
            m_ended = true;
        else if (std::exchange(m_hasFirstLine, true))
            m_header = CKelStringA(line);
        else
            return TakeFirstLine(line, text);
        return true;
    }

    // What follows the head of an answer without a body is the next answer, or the tunnel that a CONNECT asked for:
    // nothing in that head frames a body, and the tunnel stays whatever its head says of the connection.
    bool TakeFirstLine(std::string_view line, CKelString& text) {
        m_firstLine = CKelStringA(line);
        if (!m_answer.method)
            return true;
        int32_t& status = *m_answer.status;
        if (!ParseStatusLine(line, status, *m_answer.reason))
            return KelFail(text, KelFormat(L"Bad HTTP header Status-Line: '%S'", m_firstLine.GetString()));
        m_opensTunnel = *m_answer.method == "CONNECT" && status >= kKelHttpOk && status < kKelHttpMultipleChoices;
        m_framesBody = !m_opensTunnel && !KelHttpAnswerHasNoBody(*m_answer.method, status);
        if (!m_framesBody)
            m_bodyLength = 0;
        return true;
    }

    static bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

    bool TakeHeldHeader(CKelString& text) {
        return m_header.IsEmpty() || TakeHeader(std::exchange(m_header, {}).GetView(), text);
    }

    bool FoldIntoHeader(std::string_view line, CKelString& text) {
        if (m_header.IsEmpty())
            return KelFail(text, BadLineText(CKelStringA(line)));
        const std::string_view rest = KelHttpWithoutBlanks(line);
        m_header.Truncate(static_cast<int>(m_header.GetView().find_last_not_of(kBlanks) + 1));
        m_header += ' ';
        m_header.Append(rest.data(), static_cast<int>(rest.size()));
        return true;
    }

    static CKelString BadLineText(CKelStringA line) {
        return KelFormat(L"Bad HTTP header line: '%S'", KelPrintableA(line.MakeLower()).GetString());
    }

    bool TakeHeader(std::string_view line, CKelString& text) {
        const size_t colon = line.find(':');
        // As WinINet reads a name, so that a blank beside it hides no framing.
        CKelStringA name(KelHttpWithoutBlanks(line.substr(0, colon)));
        if (colon == line.npos)
            return KelFail(text, BadLineText(name));
        name.MakeLower();

        const CKelStringA value(KelHttpWithoutBlanks(line.substr(colon + 1)));
        if (name == "content-length")
            return !m_framesBody || TakeContentLength(value, text);
        if (name == "transfer-encoding")
            return !m_framesBody || TakeTransferEncoding(value, text);
        if (name == "connection" || name == "proxy-connection")
            m_close = m_close || (!m_opensTunnel && value.CompareNoCase("close") == 0);
        else if (name != "location" || !m_headers.Lookup(name))  // two joined would name a third place
            KelHttpAddResponseHeader(name, value, m_headers);
        return true;
    }

    // Only a lone "chunked" is decoded, here or by WinINet. A body in another coding, or chunked twice, would be handed
    // out as it came.
    bool TakeTransferEncoding(const CKelStringA& value, CKelString& text) {
        m_codings += (m_codings.IsEmpty() ? "" : ", ") + value;
        if (m_codings.CompareNoCase("chunked") != 0)
            return KelFail(text, L"Unsupported Transfer-Encoding HTTP header: " + CKelString(m_codings));
        m_bodyLength = kKelHttpChunked;
        return true;
    }

    bool TakeContentLength(const CKelStringA& value, CKelString& text) {
        if (m_bodyLength == kKelHttpChunked)
            return true;
        if (m_bodyLength != kKelHttpUnknownLength)
            return KelFail(text, L"Duplicate Content-Length line in HTTP header");
        std::string_view rest = value.GetView();
        uint64_t length = 0;
        if (!KelHttpTakeNumber(rest, 10, kKelHttpChunked - 1, length) || !rest.empty())
            return KelFail(text, L"Bad Content-Length HTTP header: " + CKelString(value));
        m_bodyLength = static_cast<int64_t>(length);
        return true;
    }

    struct Answer {
        const CKelStringA* method = nullptr;
        int32_t* status = nullptr;
        CKelStringA* reason = nullptr;
    };

    CKelStringA& m_firstLine;
    CKelHttpFields& m_headers;
    int64_t& m_bodyLength;
    Answer m_answer;        // none for a head whose first line is not read
    CKelStringA m_header;   // the last header line, with the lines that went on with it
    CKelStringA m_codings;  // of every Transfer-Encoding line, joined as one list
    char m_line[kLineLimit];
    int32_t m_lineLength = 0;
    int32_t m_bytesTaken = 0;
    bool m_afterCr = false;
    bool m_hasFirstLine = false;
    bool m_ended = false;
    bool m_close = false;
    bool m_framesBody = true;
    bool m_opensTunnel = false;
};

// Feeds the parser until its head has ended.
bool ReceiveHead(CKelSocket& socket, CHeadParser& parser, bool& close, KelResult& code, CKelString& text) {
    close = false;
    while (!parser.HasEnded()) {
        char byte = 0;
        bool closed = false;
        if (!socket.ReceiveByte(byte, closed, code, text)) {
            // A server that drops a kept-alive connection may reset it. One that lets the time-out run out may be at
            // work on the request, which must then not be sent again. Any other failure keeps its code, such as that
            // of a server that misses or refuses our certificate, which under TLS 1.3 it tells only now.
            const bool dropped = !parser.HasBegun() && code == KelResult::Io && !socket.HasTimedOut();
            return KelFail(code, text, dropped ? KelResult::ConnectionClosed : code, L"receiving HTTP header: " + text);
        }
        if (closed) {
            return KelFail(code, text, parser.HasBegun() ? KelResult::Io : KelResult::ConnectionClosed,
                           L"socket closed while receiving HTTP header");
        }
        if (!parser.Take(byte, text))
            return KelFail(code, text, KelResult::Protocol, text);
    }
    if (!parser.HasFirstLine())
        return KelFail(code, text, KelResult::Protocol, L"No HTTP Request-Line/Status-Line received");
    close = parser.WantsClose();
    return true;
}

}  // namespace

bool KelHttpSendRequestHead(CKelSocket& socket, const CKelStringA& requestLine, const CKelStringA& headerLines,
                            const CKelStringA& host, bool chunked, int64_t contentLength, KelResult& code,
                            CKelString& text) {
    CKelStringA head = requestLine + "\r\n";
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head.AppendFormat("Content-Length: %lld\r\n", contentLength);
    head += headerLines;
    if (!host.IsEmpty())
        head += "Host: " + host + "\r\n";
    head += "Connection: Keep-Alive\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n";
    head.AppendFormat("User-Agent: %s (%S)\r\n\r\n", kKelHttpAgent, g_strOsName.GetString());
    return socket.Write(head, code, text);
}

bool KelHttpReceiveHeader(CKelSocket& socket, int64_t& bodyLength, CKelHttpFields& headers, CKelStringA& firstLine,
                          bool& close, KelResult& code, CKelString& text) {
    CHeadParser parser(firstLine, headers, bodyLength);
    return ReceiveHead(socket, parser, close, code, text);
}

bool KelHttpReceiveResponseHead(CKelSocket& socket, const CKelStringA& method, int64_t& bodyLength,
                                CKelHttpFields& headers, int32_t& status, CKelStringA& reason, bool& close,
                                KelResult& code, CKelString& text) {
    status = kKelHttpNoStatus;
    reason.Empty();
    headers.RemoveAll();
    CKelStringA line;
    CHeadParser parser(line, headers, bodyLength);
    parser.ReadAnswerTo(method, status, reason);
    return ReceiveHead(socket, parser, close, code, text);
}

bool KelHttpParseHeaderText(const CKelStringA& head, const CKelStringA& method, int32_t& status, CKelStringA& reason,
                            CKelHttpFields& headers, int64_t& bodyLength, CKelString& text) {
    status = kKelHttpNoStatus;
    reason.Empty();
    CKelStringA line;
    CHeadParser parser(line, headers, bodyLength);
    parser.ReadAnswerTo(method, status, reason);
    for (int index = 0; index < head.GetLength() && !parser.HasEnded(); ++index) {
        if (!parser.Take(head[index], text))
            return false;
    }
    return parser.Finish(text);
}
