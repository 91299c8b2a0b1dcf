// From a URL to a finished transaction.
#include "portable/http/kel-http.h"

#include "portable/http/kel-http-target.h"

#include "portable/file/kel-file.h"
#include "portable/http/kel-http-body.h"
#include "portable/http/kel-http-log.h"
#include "portable/text/kel-string-util.h"

namespace {

bool ReadWholeFile(const CKelString& path, CKelStringA& bytes, KelResult& code, CKelString& text) {
    CKelFile file;
    int64_t size = 0;
    if (!KelOpenForRead(path, file, code, text))
        return KelFailIn(L"cannot open file to read: ", text);
    if (!file.GetSize(size, code, text))
        return false;
    if (size > kKelHttpMemoryBodyLimit)
        return KelHttpFailTooLongForMemory(size, code, text);
    // While `file` is open nobody can write to it, so the size holds.
    return KelReadFileToString(path, static_cast<int32_t>(size), bytes, code, text);
}

bool ServeFile(CKelHttpTransaction& transaction, const CKelString& url, KelResult& code, CKelString& text) {
    CKelString path;
    if (!KelStripPrefixNoCase(url, L"file:///", path) && !KelStripPrefixNoCase(url, L"file://", path))
        return KelFail(code, text, KelResult::BadInput, L"Bad File URL: " + url);
    KelToBackslashes(path);
    CKelStringA bytes;
    if (!ReadWholeFile(path, bytes, code, text))
        return KelFailIn(L"reading file://: ", text);
    transaction.body.SetInMemory(bytes);
    return true;
}

// A CR or another control byte inside a line would end it for some readers and not for others, and what follows it
// would be a header of its own to some. A line that begins with a blank or a tab is a header of its own to some and the
// rest of the line before it to others; one without an end would run into the line after it, ours among them; and an
// empty one would end the head. A tab may stand in a value, and a LF alone ends a line, as every reader takes it.
bool CheckHeaderLines(const CKelStringA& lines, KelResult& code, CKelString& text) {
    constexpr char kDelete = 0x7F;
    const auto isStray = [](char byte) {
        return (static_cast<uint8_t>(byte) < ' ' && byte != '\t') || byte == kDelete;
    };
    CKelStringA refused;
    bool sound = true;
    KelHttpForEachLine(lines, [&](const CKelStringA& line) {
        std::string_view bytes = line.GetView();
        const size_t end = bytes.ends_with("\r\n") ? 2 : bytes.ends_with('\n') ? 1 : 0;
        bytes.remove_suffix(end);
        const bool goesOn = bytes.starts_with(' ') || bytes.starts_with('\t');
        if (sound && (end == 0 || bytes.empty() || goesOn || std::ranges::any_of(bytes, isStray))) {
            sound = false;
            // What goes on the line before it is that line's, and has no name of its own.
            refused = goesOn ? CKelStringA() : KelHttpLineName(line);
        }
    });
    // The name alone, since the rest may be a secret.
    return sound || KelFail(code, text, KelResult::BadInput,
                            KelFormat(L"bad header line '%S'", KelPrintableA(refused).GetString()));
}

// 0 for a header that is missing or is no number.
int32_t NumberHeader(const CKelHttpTransaction& transaction, const char* name) {
    KelResult code = KelResult::Ok;
    CKelString text;
    int32_t number = 0;
    return KelHttpParseDecimal(transaction.GetHeader(name), number, code, text) ? number : 0;
}

// A server must not pass its error off as one that tells of our own side, nor as none.
KelResult ResultOfServerError(const CKelHttpTransaction& transaction) {
    constexpr KelResult kReserved[] = {KelResult::Ok,       KelResult::ProxyAuth,        KelResult::Io,
                                       KelResult::BadInput, KelResult::ConnectionClosed, KelResult::Stopped};
    const auto result = static_cast<KelResult>(NumberHeader(transaction, "x-kel-err"));
    return std::ranges::count(kReserved, result) > 0 ? KelResult::Protocol : result;
}

void TakeServersVerdict(const CKelHttpTransaction& transaction, KelResult& code, CKelString& text) {
    if (transaction.status != kKelHttpNoStatus && transaction.headers.Lookup("reason")) {
        const CKelStringA bytes = transaction.GetHeader("reason");
        CKelString reason;
        CKelString ignored;
        text = L"server said: " + (KelFromUtf8(bytes, reason, ignored) ? reason : L"Bad UTF-8: " + CKelString(bytes));
    }
    if (transaction.headers.Lookup("x-kel-err"))
        code = ResultOfServerError(transaction);
}

void LogResponse(const CKelHttpConnection& connection, const CKelHttpTransaction& transaction,
                 const CKelString* error) {
    CKelStringA headers;
    KelHttpHeaderMapLogText(transaction.headers, headers);
    CKelString line = KelFormat(L"CRsp<- %S:%d ", connection.configured.host.GetString(), connection.configured.port);
    if (error)
        line += L"ERR='" + *error + L"' ";
    line.AppendFormat(L"%d '%S' h=[%S] b=%S", transaction.status, transaction.reason.GetString(), headers.GetString(),
                      transaction.body.Describe().GetString());
    connection.Log(KelHttpLogLevel::Detail, line);
}

}  // namespace

CKelStringA KelHttpRequestTargetOf(const CKelUrl& url) {
    constexpr wchar_t kDelete = 0x7F;
    constexpr wchar_t kLastByte = 0xFF;
    const CKelString written = CKelString(url.GetPath()) + url.GetExtra();
    const std::wstring_view sent = written.GetView().substr(0, written.GetView().find(L'#'));
    CKelStringA target = sent.starts_with(L'/') ? "" : "/";
    const auto escape = [&target](char byte) { target.AppendFormat("%%%02X", static_cast<uint8_t>(byte)); };
    for (size_t at = 0; at < sent.size();) {
        // No byte stands for these characters, which only the caller's own URL may hold: their UTF-8 bytes go out.
        const size_t start = at;
        while (at < sent.size() && sent[at] > kLastByte)
            ++at;
        if (at > start) {
            const CKelStringA bytes = KelToUtf8(CKelString(sent.substr(start, at - start)));
            for (const char byte : bytes.GetView())
                escape(byte);
            continue;
        }
        const wchar_t unit = sent[at++];
        if (unit <= L' ' || unit == kDelete)
            escape(static_cast<char>(unit));
        else
            target += static_cast<char>(unit);
    }
    return target;
}

bool CKelHttpTransaction::Run(CKelHttpConnection& connection, const CKelStringA& method, const CKelStringA& target,
                              KelResult& code, CKelString& text) {
    status = kKelHttpNoStatus;
    code = KelResult::Ok;
    static_cast<void>(body.FinishPending(connection.socket, code, text));
    const bool succeeded = connection.SendAndReceive(method, target, *this, true, code, text);

    sessionId = GetHeader("x-kel-session");
    sequenceNumber = NumberHeader(*this, "x-kel-seqno");
    if (!succeeded)
        TakeServersVerdict(*this, code, text);
    if (connection.IsLogging(KelHttpLogLevel::Detail))
        LogResponse(connection, *this, succeeded ? nullptr : &text);
    if (body.temporaryFile && !acceptBodyInFile)
        return KelHttpFailTooLongForMemory(body.length, code, text);
    return succeeded;
}

bool KelHttpPerform(CKelHttpTransaction& transaction, CKelHttpRequestOptions& options, const CKelStringA& method,
                    CKelHttpProgress* progress, KelResult& code, CKelString& text) {
    // No body of an earlier request can be waiting on a new connection.
    transaction.ClearResponse();
    if (KelHttpHasLineBreak(options.url))
        return KelHttpFailBadUrl(options.url, code, text);
    CKelUrl url;
    if (!url.Crack(options.url))
        return KelFail(code, text, KelResult::BadInput, L"cannot crack URL " + options.url);
    if (url.GetScheme() == KelUrlScheme::File)
        return ServeFile(transaction, options.url, code, text);
    if (!KelHttpIsWebUrl(url))
        return KelHttpFailBadUrl(options.url, code, text);
    if (!CheckHeaderLines(transaction.headerLines, code, text))
        return false;

    const KelHttpTarget server = KelHttpServerOf(url);
    options.host = server.host;
    options.port = server.port;
    options.ssl = server.ssl;
    options.plainProxyForm = server.plainProxyForm;
    CKelHttpConnection connection;
    // The connection may open a tunnel at once, whose request is the first that a proxy reads.
    connection.callersProxyLines = KelHttpLinesWhere(transaction.headerLines, KelHttpIsProxyLine);
    return connection.Open(options, progress, code, text) &&
           transaction.Run(connection, method, KelHttpRequestTargetOf(url), code, text);
}
