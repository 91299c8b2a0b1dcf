// One attempt over WinINet: its answer, and what WinINet leaves to its caller.
#include "portable/http/kel-http-wininet-exchange.h"

#include <wininet.h>

#include "portable/file/kel-file.h"
#include "portable/http/kel-http-head.h"

namespace {

// The location as WinINet reads it when it follows a redirect itself. Empty when that gives no URL, or none but the
// request's own: a fragment alone would have the request sent again until the attempts ran out. WinINet reads what
// follows the request's own scheme, without a server, as a relative location.
CKelString ResolveLocation(const KelHttpTarget& server, const CKelStringA& target, CKelString location) {
    const wchar_t* const scheme = server.ssl ? L"https" : L"http";
    CKelString relative;
    if (!KelStripPrefixNoCase(location, KelFormat(L"%s:", scheme), relative) || relative.GetView().starts_with(L"//"))
        relative = location;
    if (relative.GetView().starts_with(L'#'))
        return {};
    const CKelString base =
        KelFormat(L"%s://%S:%d%S", scheme, server.host.GetString(), server.port, target.GetString());
    // Wine's combination drops a tab, which would then never reach the request target's escaping.
    location.Replace(L"\t", L"%09");
    // Wine's combination overruns its buffers of INTERNET_MAX_URL_LENGTH units: it crashes, or answers with the root
    // of the base. What it makes is at most a slash longer than its two parts.
    if (base.GetLength() + location.GetLength() + 1 >= static_cast<int>(INTERNET_MAX_URL_LENGTH))
        return {};
    CKelString url;
    DWORD room = base.GetLength() + location.GetLength() + 2;
    wchar_t* const buffer = url.GetBuffer(static_cast<int>(room));
    url.ReleaseBuffer(buffer && InternetCombineUrlW(base, location, buffer, &room, ICU_NO_ENCODE) ? -1 : 0);
    return url;
}

}  // namespace

CKelHttpExchange::Outcome CKelHttpWinInetExchange::Attempt() {
    m_request.Close();
    if (!CountAttempt() || !m_connection.OpenWinInet(m_code, m_text) || !OpenRequest() || !Send() || !ReadHead())
        return Outcome::Failed;
    const bool whole = ReadBody();
    if (m_sendError != ERROR_SUCCESS)
        return ActOnFailedSend();
    if (whole)
        return ActOnStatus();
    m_transaction.headers.RemoveAll();
    return Outcome::Failed;
}

// The headers, the form of the status line and the framing of the body, as the head gives them.
bool CKelHttpWinInetExchange::ReadFraming() {
    int64_t& length = m_transaction.body.length;
    length = kKelHttpUnknownLength;
    CKelString value;
    CKelString error;
    // WinINet takes any version, and hands it on in the status line that it writes again from what it read. Without
    // an answer the line is empty, and the status says so.
    int32_t status = kKelHttpNoStatus;
    CKelStringA reason;
    if (HdrQueryString(m_request, HTTP_QUERY_RAW_HEADERS_CRLF, value, error) &&
        !KelHttpParseHeaderText(CKelStringA(value), m_method, status, reason, m_transaction.headers, length, error))
        return KelFail(m_code, m_text, KelResult::Protocol, error);
    // An answer that cannot have a body has nothing to frame, and its body is not read.
    if (status != kKelHttpNoStatus && KelHttpAnswerHasNoBody(m_method, status))
        return true;
    // Chunks overrule a length. WinINet decodes them only when it reads the value as "chunked": not, for one, with a
    // tab beside the value, nor beside the name, which it then takes for another header's.
    const bool chunked = length == kKelHttpChunked;
    if (HdrQueryString(m_request, HTTP_QUERY_TRANSFER_ENCODING, value, error) || chunked) {
        if (value.CompareNoCase(L"chunked") != 0)
            return KelFail(m_code, m_text, KelResult::Protocol, L"Unsupported Transfer-Encoding HTTP header: " + value);
        length = kKelHttpUnknownLength;
    }
    return true;
}

bool CKelHttpWinInetExchange::ReadHead() {
    CKelString value;
    CKelString error;
    DWORD status = 0;
    const bool answered =
        HdrQueryNumber(m_request, HTTP_QUERY_STATUS_CODE, status, error) && status != 0 && status <= INT32_MAX;
    // After a failed send, a success can only be a proxy's answer to the CONNECT of a tunnel, through which the server
    // has not answered: the failure tells more.
    const bool tunnelOnly = m_sendError != ERROR_SUCCESS && status >= kKelHttpOk && status < kKelHttpMultipleChoices;
    if (!answered || tunnelOnly) {
        // WinINet drops a status line in which it finds no code, and hands on the lines after it.
        if (!tunnelOnly && HdrQueryString(m_request, HTTP_QUERY_RAW_HEADERS_CRLF, value, error) &&
            !value.Trim().IsEmpty())
            return KelFail(m_code, m_text, KelResult::Protocol, L"Bad HTTP header Status-Line without a code");
        // WinINet may take a hang-up for a completed send, and then has nothing to say of it.
        if (m_verdict.IsEmpty())
            m_verdict = L"No answer from " + PeerText();
        return true;
    }
    m_verdict = HdrQueryString(m_request, HTTP_QUERY_STATUS_TEXT, value, error)
                    ? KelFormat(L"Server says: %s (code %d)", value.GetString(), status)
                    : KelFormat(L"Server says: Code %d but no text (%s)", status, error.GetString());
    // WinINet hands on the proxy's answer to the CONNECT of a tunnel that it did not open, whatever its status, as the
    // request's. Only its first 407 is the client's to answer; any other, or a 407 to the credentials, means that the
    // proxy failed, and its body and location are nobody's.
    if (IsTunnelsAnswer() && (status != kKelHttpProxyAuthRequired || m_connection.gaveWinInetProxyCredentials))
        return KelFail(m_code, m_text, KelResult::Protocol, L"Connect to Proxy: " + m_verdict);
    // Only the head of an answer to the request frames a body, and only such a head may fail the request by its
    // framing.
    if (!ReadFraming())
        return false;
    m_transaction.status = static_cast<int32_t>(status);
    m_transaction.reason = CKelStringA(value);
    return true;
}

bool CKelHttpWinInetExchange::ReadBody() {
    CKelHttpResponseBody& body = m_transaction.body;
    if (m_method == "HEAD") {
        body.complete = true;
        return true;
    }
    if (m_transaction.StatusHasNoBody())
        body.length = 0;
    const int64_t announced = body.length;
    CKelString path;
    if (!ChooseBodyFile(path))
        return false;
    if (!path.IsEmpty()) {
        if (!ReadBodyToFile(path))
            return false;
    } else {
        if (announced != 0 && !KelWinInetReadAll(m_request, PeerText(), body.text, m_code, m_text))
            return KelFailIn(L"Receiving body: ", m_text);
        body.length = body.text.GetLength();
    }
    // WinINet takes an early close for the end of the body.
    return announced == kKelHttpUnknownLength || body.length >= announced ||
           KelFail(m_code, m_text, KelResult::Io, L"Premature end of file while reading remote file");
}

bool CKelHttpWinInetExchange::ReadBodyToFile(const CKelString& path) {
    CKelFile file;
    if (!KelOpenForWrite(path, file, false, m_code, m_text))
        return false;
    int64_t& length = m_transaction.body.length;
    // Nothing is read where nothing was announced, as in memory: WinINet would hand on what follows an answer that has
    // no body.
    if (length == 0)
        return file.Close(m_code, m_text);
    char block[kKelWinInetBlockSize];
    for (length = 0;;) {
        DWORD count = 0;
        if (!InternetReadFile(m_request.Get(), block, sizeof(block), &count)) {
            KelWinInetTransferError("receiving data", PeerText(), m_code, m_text);
            return KelFailIn(L"Cannot download remote file: ", m_text);
        }
        if (count == 0)
            return file.Close(m_code, m_text);
        length += count;
        if (!file.Write(block, static_cast<int32_t>(count), m_code, m_text) ||
            !KelHttpReportProgress(m_connection.progress, KelHttpProgressKind::Receiving, length,
                                   m_transaction.reportProgress, m_code, m_text))
            return false;
    }
}

CKelHttpExchange::Outcome CKelHttpWinInetExchange::ActOnStatus() {
    if (m_transaction.IsSuccess())
        return Outcome::Succeeded;
    switch (m_transaction.status) {
    case kKelHttpMovedPermanently:
    case kKelHttpFound:
    case kKelHttpSeeOther:
    case kKelHttpTemporaryRedirect:
    case kKelHttpPermanentRedirect:
        return OnRedirect();
    case kKelHttpUnauthorized:
    case kKelHttpForbidden:
        return GiveServerCredentials();
    case kKelHttpProxyAuthRequired:
        if (!m_connection.gaveWinInetProxyCredentials && IsProxysAnswer())
            return GiveProxyCredentials();
        break;
    case kKelHttpInsufficientStorage:
        return Fail(KelResult::DiskFull, m_verdict);
    case kKelHttpStillWorking:
        if (m_transaction.noRetry)
            break;
        if (!WaitForBusyServer())
            return Outcome::Failed;
        return AgainFirstBecause(KelFormat(L"Server Asked Us to Wait (code %d)", m_transaction.status));
    }
    return Fail(m_transaction.status == kKelHttpNoStatus ? KelResult::Io : KelResult::Protocol, m_verdict);
}

CKelHttpExchange::Outcome CKelHttpWinInetExchange::ActOnFailedSend() {
    const int32_t status = m_transaction.status;
    if (m_sendError == ERROR_INTERNET_FORCE_RETRY)
        return GiveServerCredentials();
    if (status == kKelHttpMovedPermanently || status == kKelHttpFound)
        return OnRedirect();
    return Fail(status == kKelHttpNoStatus ? m_sendCode : KelResult::Protocol, m_verdict);
}

CKelHttpExchange::Outcome CKelHttpWinInetExchange::GiveServerCredentials() {
    if (std::exchange(m_connection.gaveWinInetServerCredentials, true))
        return Fail(KelResult::Security, m_verdict);
    m_connection.Log(KelHttpLogLevel::Step, L"Supplied server authentication");
    if (!SetServerCredentials())
        return Outcome::Failed;
    return AgainFirstBecause(KelFormat(L"Access Denied (code %d)", m_transaction.status));
}

bool CKelHttpWinInetExchange::SetServerCredentials() {
    return SetTextOption(INTERNET_OPTION_USERNAME, m_connection.userName, L"Cannot set UserID: %s\n",
                         KelResult::Security) &&
           SetTextOption(INTERNET_OPTION_PASSWORD, m_connection.password, L"Cannot set sPasswd: %s\n",
                         KelResult::Security);
}

// WinINet gives the proxy credentials to whoever asks for them once it has them, and a server may ask too: the one that
// a request reached past the proxy, or through its tunnel, whose answers come over TLS.
bool CKelHttpWinInetExchange::IsProxysAnswer() const {
    const bool overTls =
        (KelWinInetOptionFlags(m_request, INTERNET_OPTION_SECURITY_FLAGS) & SECURITY_FLAG_SECURE) != 0 ||
        m_connection.sentWinInetRequestOverTls;
    return m_viaProxy && !overTls;
}

// The answer comes through the proxy, but from the server.
CKelString CKelHttpWinInetExchange::PeerText() const {
    return KelFormat(L"%S:%d", m_connection.current.host.GetString(), m_connection.current.port);
}

bool CKelHttpWinInetExchange::ThroughTunnel() const {
    return m_viaProxy && m_connection.current.ssl;
}

bool CKelHttpWinInetExchange::IsTunnelsAnswer() const {
    return ThroughTunnel() && IsProxysAnswer();
}

CKelHttpExchange::Outcome CKelHttpWinInetExchange::GiveProxyCredentials() {
    m_connection.gaveWinInetProxyCredentials = true;
    const CKelString user(m_connection.proxyUserName);
    m_connection.Log(
        KelHttpLogLevel::Step,
        user.IsEmpty()
            ? CKelString(L"Empty UserId for proxy authentication requested by WinInet, not likely to succeed")
            : L"Supplied proxy authentication for WinInet: userid=" + user);
    if (!SetProxyCredentials())
        return Outcome::Failed;
    return AgainFirstBecause(KelFormat(L"Proxy Access Denied (code %d)", m_transaction.status));
}

bool CKelHttpWinInetExchange::SetProxyCredentials() {
    const CKelString user(m_connection.proxyUserName);
    const CKelString password(m_connection.proxyPassword);
    return (user.IsEmpty() || SetTextOption(INTERNET_OPTION_PROXY_USERNAME, user, L"Cannot set proxy UserID: %s\n",
                                            KelResult::ProxyAuth)) &&
           (password.IsEmpty() || SetTextOption(INTERNET_OPTION_PROXY_PASSWORD, password,
                                                L"Cannot set proxy Password: %s\n", KelResult::ProxyAuth));
}

bool CKelHttpWinInetExchange::SetTextOption(DWORD option, const CKelString& value, const wchar_t* failure,
                                            KelResult kind) {
    return InternetSetOptionW(m_connection.winInetConnection.Get(), option, const_cast<wchar_t*>(value.GetString()),
                              value.GetLength() + 1) ||
           KelWinInetFail(failure, kind, m_code, m_text);
}

CKelHttpExchange::Outcome CKelHttpWinInetExchange::OnRedirect() {
    CKelString value;
    const bool given = HdrQueryString(m_request, HTTP_QUERY_LOCATION, value, m_text);
    // Byte for byte, and without the blanks and tabs around it, as our own socket reads it, so that the target goes out
    // as the server wrote it. Wine's WinINet keeps the tabs.
    const CKelStringA bytes = KelWinInetBytes(value);
    const CKelString location(CKelStringA(KelHttpWithoutBlanks(bytes.GetView())));
    const CKelString unusable = L"Cannot get redirect location: " + m_text;
    if (!given || location.IsEmpty())
        return Fail(KelResult::Protocol, unusable);
    m_request.Close();
    m_connection.winInetConnection.Close();
    if (!FollowRedirect(ResolveLocation(m_connection.current, m_target, location), unusable))
        return Outcome::Failed;
    TakeRedirectedMethod();
    return AgainFirstBecause(KelFormat(L"Redirecting (code %d)", m_transaction.status));
}

// As WinINet does when it follows a redirect itself: only 307 and 308 keep the method and the body.
void CKelHttpWinInetExchange::TakeRedirectedMethod() {
    const int32_t status = m_transaction.status;
    if (status == kKelHttpTemporaryRedirect || status == kKelHttpPermanentRedirect || m_method == "GET" ||
        m_method == "HEAD")
        return;
    m_method = "GET";
    m_bodyDropped = true;
}
