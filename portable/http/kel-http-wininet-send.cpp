// Opens and sends a request through WinINet.
#include "portable/http/kel-http-wininet-exchange.h"

#include <wincrypt.h>
#include <wininet.h>

#include "portable/http/kel-http-upload.h"

namespace {

constexpr char kStem[] = "kel-http";
enum Site { kPrefixWithoutFile = 1790 };

constexpr int32_t kMemoryRequestLimit = 128 << 20;
constexpr int32_t kSentAtOnceBelow = 131072;

void CloseStore(HCERTSTORE store) {
    CertCloseStore(store, CERT_CLOSE_STORE_CHECK_FLAG);
}

void SetOnConnection(const CKelHttpConnection& connection, DWORD option, const CKelString& value) {
    InternetSetOptionW(connection.winInetConnection.Get(), option, const_cast<wchar_t*>(value.GetString()),
                       value.GetLength() + 1);
}

// A name set empty would still be sent, as a colon alone; one set to nothing is none.
void ClearOnConnection(const CKelHttpConnection& connection, DWORD option) {
    InternetSetOptionW(connection.winInetConnection.Get(), option, nullptr, 0);
}

// Wine's WinINet answers a 407 with the proxy's credentials of its own accord, also a server's through the tunnel, over
// TLS. They go once the tunnel is open, before the request goes through it, and the next attempt gives them again. It
// answers a 401 with the server's credentials, also the proxy's to the CONNECT of a new tunnel: once the server has
// asked for them, they go whenever WinINet connects for another tunnel, and come back once the request goes through it.
// An answer that leaves nothing to read takes its connection with it, and with it the sign that it came over TLS, so
// the request notes that itself.
void CALLBACK WatchTunnel(HINTERNET request, DWORD_PTR context, DWORD status, void*, DWORD) {
    if (!context)
        return;
    CKelHttpConnection& connection = *reinterpret_cast<CKelHttpConnection*>(context);
    if (status == INTERNET_STATUS_CONNECTING_TO_SERVER) {
        connection.sentWinInetRequestOverTls = false;
        ClearOnConnection(connection, INTERNET_OPTION_USERNAME);
        ClearOnConnection(connection, INTERNET_OPTION_PASSWORD);
    }
    if (status != INTERNET_STATUS_SENDING_REQUEST)
        return;
    DWORD flags = 0;
    DWORD size = sizeof(flags);
    if (!InternetQueryOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, &size) ||
        !(flags & SECURITY_FLAG_SECURE))
        return;
    connection.sentWinInetRequestOverTls = true;
    ClearOnConnection(connection, INTERNET_OPTION_PROXY_USERNAME);
    ClearOnConnection(connection, INTERNET_OPTION_PROXY_PASSWORD);
    if (connection.gaveWinInetServerCredentials) {
        SetOnConnection(connection, INTERNET_OPTION_USERNAME, connection.userName);
        SetOnConnection(connection, INTERNET_OPTION_PASSWORD, connection.password);
    }
}

}  // namespace

bool CKelHttpWinInetExchange::OpenRequest() {
    // WinINet would take secrets along to any host, and follows redirects without end.
    const DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                        INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS |
                        INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT |
                        (m_connection.useCookies ? 0 : INTERNET_FLAG_NO_COOKIES) |
                        (m_connection.current.ssl ? INTERNET_FLAG_SECURE : 0);
    const wchar_t* acceptTypes[] = {L"*/*", nullptr};
    m_request.Attach(HttpOpenRequestW(m_connection.winInetConnection.Get(), CKelString(m_method),
                                      KelWinInetText(m_target), nullptr, nullptr, acceptTypes, flags,
                                      reinterpret_cast<DWORD_PTR>(&m_connection)));
    if (!m_request.IsValid())
        return KelWinInetErrorText(m_code, m_text);
    m_viaProxy = (KelWinInetOptionFlags(m_request, INTERNET_OPTION_REQUEST_FLAGS) & INTERNET_REQFLAG_VIA_PROXY) != 0;
    // Wine's WinINet answers a 401 with the connection handle's credentials of its own accord, also the proxy's 401 to
    // the CONNECT of a tunnel, which it opens itself. Through a tunnel they wait until the server asks through it.
    const bool tunnel = ThroughTunnel();
    if (!tunnel && !m_connection.userName.IsEmpty() && !SetServerCredentials())
        return false;
    if (tunnel && m_connection.gaveWinInetProxyCredentials && !SetProxyCredentials())
        return false;
    m_connection.sentWinInetRequestOverTls = false;
    if (tunnel)
        InternetSetStatusCallbackW(m_request.Get(), WatchTunnel);

    // Added here and not passed again with each send, so that no line goes out twice. Of a request for TLS, WinINet
    // itself chooses what goes into the request for the tunnel and what through it, so the caller's lines for the proxy
    // go only with a plain request, which the proxy reads whole.
    const bool proxyReads = m_viaProxy && !m_connection.current.ssl;
    const CKelString lines(m_headerLines + (proxyReads ? m_connection.callersProxyLines : CKelStringA()));
    return lines.IsEmpty() ||
           HttpAddRequestHeadersW(m_request.Get(), lines, lines.GetLength(),
                                  HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE) ||
           KelWinInetErrorText(m_code, m_text);
}

bool CKelHttpWinInetExchange::Send() {
    if (!SendOnce())
        return false;
    if (m_sendError != ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED || std::exchange(m_certificatesOffered, true))
        return true;
    if (!OfferCertificates())
        return false;
    AgainFirstBecause(m_verdict);
    return SendOnce();
}

bool CKelHttpWinInetExchange::SendOnce() {
    m_sendError = ERROR_SUCCESS;
    m_verdict.Empty();
    if (m_bodyDropped)
        return SendMemory({});
    if (m_transaction.HasBodyFile())
        return ThroughTunnel() ? SendFileAtOnce() : SendFile();
    KelExpect(m_transaction.bodyPrefix.IsEmpty() && m_transaction.bodySuffix.IsEmpty(), kStem, kPrefixWithoutFile);
    return SendMemory(m_transaction.requestBody);
}

template <class Sink>
bool CKelHttpWinInetExchange::WriteFileBody(const Sink& write) {
    const CKelStringA& prefix = m_transaction.bodyPrefix;
    const CKelStringA& suffix = m_transaction.bodySuffix;
    return write(prefix, prefix.GetLength()) &&
           KelHttpUploadFile(*m_transaction.bodySource, m_transaction, m_connection.progress, write, m_code, m_text) &&
           write(suffix, suffix.GetLength());
}

bool CKelHttpWinInetExchange::SendFile() {
    if (ContentLength() > MAXDWORD)
        return KelFail(m_code, m_text, KelResult::BadInput, L"file too long to upload");
    if (!BeginSend(ContentLength()))
        return true;
    if (!WriteFileBody([&](const char* bytes, int32_t count) { return Write(bytes, count); }))
        return false;
    EndSend();
    return true;
}

// Wine's WinINet writes a body that goes in pieces into a tunnel that it has just opened, without TLS, and then takes
// the proxy's answer to CONNECT for the request's. Through a tunnel a body goes with its request, a file's too.
bool CKelHttpWinInetExchange::SendFileAtOnce() {
    if (ContentLength() >= kMemoryRequestLimit)
        return KelFail(m_code, m_text, KelResult::BadInput, L"file too long to upload through a proxy's tunnel");
    // A body that could not grow would go out cut short, and pass for whole.
    CKelStringA body;
    body.Preallocate(static_cast<int32_t>(ContentLength()));
    const auto append = [&](const char* bytes, int32_t count) {
        const int32_t length = body.GetLength();
        body.Append(bytes, count);
        return body.GetLength() - length == count ||
               KelFail(m_code, m_text, KelResult::OutOfMemory, L"not enough memory to upload through a proxy's tunnel");
    };
    return WriteFileBody(append) && SendMemory(body);
}

bool CKelHttpWinInetExchange::SendMemory(const CKelStringA& body) {
    const char* bytes = body;
    const int32_t length = body.GetLength();
    if (length >= kMemoryRequestLimit)
        return KelFail(m_code, m_text, KelResult::BadInput, L"string too long to upload");
    if (length < kSentAtOnceBelow || ThroughTunnel()) {
        NoteSend(
            HttpSendRequestW(m_request.Get(), nullptr, 0, length > 0 ? const_cast<char*>(bytes) : nullptr, length));
        return true;
    }
    if (!BeginSend(length))
        return true;
    for (int32_t offset = 0; offset < length; offset += kKelWinInetBlockSize) {
        if (!Write(bytes + offset, std::min(length - offset, kKelWinInetBlockSize)) ||
            !KelHttpReportProgress(m_connection.progress, KelHttpProgressKind::Sending, offset,
                                   m_transaction.reportProgress, m_code, m_text))
            return false;
    }
    EndSend();
    return true;
}

bool CKelHttpWinInetExchange::BeginSend(int64_t length) {
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    buffers.dwBufferTotal = static_cast<DWORD>(length);
    return NoteSend(HttpSendRequestExW(m_request.Get(), &buffers, nullptr, HSR_INITIATE,
                                       reinterpret_cast<DWORD_PTR>(&m_connection)));
}

bool CKelHttpWinInetExchange::EndSend() {
    return NoteSend(HttpEndRequestW(m_request.Get(), nullptr, 0, 0));
}

bool CKelHttpWinInetExchange::Write(const char* bytes, int32_t count) {
    int64_t written = 0;
    return count == 0 ||
           CKelHttpConnection::WinInetWriteBody(m_request, PeerText(), bytes, count, written, m_code, m_text);
}

bool CKelHttpWinInetExchange::NoteSend(bool succeeded) {
    if (succeeded)
        return true;
    m_sendError = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INTERNET_INTERNAL_ERROR;
    KelWinInetErrorText(m_sendCode, m_verdict);
    // WinINet's text names no server, whether it was not found, not reached or gave no answer. Through a proxy, the
    // proxy is the one that it looks up and connects to.
    const bool proxyFailed =
        m_viaProxy && (m_sendError == ERROR_INTERNET_NAME_NOT_RESOLVED || m_sendError == ERROR_INTERNET_CANNOT_CONNECT);
    const CKelString proxy = proxyFailed ? m_connection.WinInetProxy() : CKelString();
    m_verdict = KelFormat(L"[sending request %s]: ", (proxy.IsEmpty() ? PeerText() : proxy).GetString()) + m_verdict;
    return false;
}

bool CKelHttpWinInetExchange::OfferCertificates() {
    m_connection.Log(KelHttpLogLevel::Step, L"Server requested Certificates, providing");
    const CKelHolder<HCERTSTORE, CloseStore> store(CertOpenSystemStoreW(0, L"MY"));
    if (!store)
        return KelFail(m_text, KelGetFileErrorText(GetLastError(), m_code));
    for (PCCERT_CONTEXT offer = nullptr; (offer = CertEnumCertificatesInStore(store, offer));) {
        if (InternetSetOptionW(m_request.Get(), INTERNET_OPTION_CLIENT_CERT_CONTEXT, const_cast<CERT_CONTEXT*>(offer),
                               sizeof(CERT_CONTEXT)))
            continue;
        KelResult ignored = KelResult::Ok;
        CKelString refusal;
        KelWinInetErrorText(ignored, refusal);
        m_connection.Log(KelHttpLogLevel::Step, refusal);
    }
    return true;
}
