// The socket's life: connecting and closing.
#include "portable/net/kel-socket.h"

#include <algorithm>

namespace {

bool SetBlocking(SOCKET handle, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(handle, FIONBIO, &nonBlocking) == 0;
}

void SetOption(SOCKET handle, int level, int name, DWORD value) {
    setsockopt(handle, level, name, reinterpret_cast<const char*>(&value), sizeof(value));
}

}  // namespace

void CKelSocket::Reset(bool clearStop) {
    FreeSsl();
    if (IsOpen())
        closesocket(std::exchange(m_handle, INVALID_SOCKET));
    m_host.Empty();
    m_addressText.Empty();
    m_port = 0;
    m_sslOn = false;
    m_peer = {};
    m_receiveLength = 0;
    m_receivePosition = 0;
    m_sendLength = 0;
    m_writeCount = 0;
    m_progress = nullptr;
    SetTimeOuts(0, kDefaultIoTimeOut);
    InterlockedExchange(&m_busy, 0);
    if (clearStop)
        m_stopRequested = false;
}

void CKelSocket::SetTimeOuts(int32_t connectSeconds, int32_t ioSeconds) {
    m_connectTimeOut = connectSeconds;
    m_ioTimeOut = ioSeconds;
}

CKelString CKelSocket::GetPeerText() const {
    return KelFormat(L"%S:%d", m_host.GetString(), m_port);
}

bool CKelSocket::FailWithLastError(const char* action, KelResult& code, CKelString& text) const {
    const int error = WSAGetLastError();
    return KelSocketErrorText(error, action, GetPeerText(), code, text);
}

bool CKelSocket::FailTransfer(int32_t error, const char* action, KelResult& code, CKelString& text) {
    m_timedOut = error == WSAETIMEDOUT;
    return KelSocketErrorText(error, action, GetPeerText(), code, text);
}

bool CKelSocket::Connect(const CKelStringA& host, int32_t port, bool ssl, KelResult& code, CKelString& text) {
    if (!KelSocketStartup(code, text))
        return false;
    KelResult failure = KelResult::Ok;
    CKelString reason;
    for (const bool firstAttempt : {true, false}) {
        CloseKeepingSettings();
        if (!ConnectTcp(host, port, failure, reason))
            break;
        if (!ssl || StartSsl(host, firstAttempt, m_clientCertificateFile, failure, reason))
            return true;
        // The second handshake is the first one again, which a server that let the time-out run out would not answer
        // either.
        if (m_timedOut)
            break;
    }
    CloseQuietly();
    return KelFail(code, text, failure, reason);
}

bool CKelSocket::ConnectTcp(const CKelStringA& host, int32_t port, KelResult& code, CKelString& text) {
    m_host = host;
    m_port = port;
    m_peer.sin_family = AF_INET;
    m_peer.sin_port = htons(static_cast<u_short>(port));
    if (!KelSocketResolve(m_host, m_peer, m_addressText, code, text))
        return false;
    m_handle = socket(AF_INET, SOCK_STREAM, 0);
    if (!IsOpen())
        return FailWithLastError("creating socket", code, text);
    if (!(m_connectTimeOut > 0 ? ConnectWithTimeOut(code, text) : ConnectBlocking(code, text)))
        return false;
    SetSocketOptions();
    return true;
}

bool CKelSocket::ConnectBlocking(KelResult& code, CKelString& text) {
    return connect(m_handle, reinterpret_cast<const sockaddr*>(&m_peer), sizeof(m_peer)) == 0 ||
           FailWithLastError("connecting", code, text);
}

bool CKelSocket::ConnectWithTimeOut(KelResult& code, CKelString& text) {
    if (!SetBlocking(m_handle, false))
        return FailWithLastError("set non-blocking mode", code, text);
    if (connect(m_handle, reinterpret_cast<const sockaddr*>(&m_peer), sizeof(m_peer)) == 0)
        return KelFail(code, text, KelResult::BadInput, L"Unexpected non-error code on connect()");
    if (WSAGetLastError() != WSAEWOULDBLOCK)
        return FailWithLastError("connecting", code, text);
    return AwaitConnection(code, text) &&
           (SetBlocking(m_handle, true) || FailWithLastError("set blocking mode", code, text));
}

bool CKelSocket::AwaitConnection(KelResult& code, CKelString& text) {
    fd_set writable = {1, {m_handle}};
    fd_set failed = writable;
    timeval wait = {m_connectTimeOut, 0};
    const int ready = select(0, nullptr, &writable, &failed, &wait);
    if (ready == 0) {
        return KelFail(code, text, KelResult::Io,
                       KelFormat(L"[waiting for connection %s]: Connection timeout", GetPeerText().GetString()));
    }
    if (ready == SOCKET_ERROR)
        return FailWithLastError("waiting for connection", code, text);

    int error = 0;
    int size = sizeof(error);
    if (getsockopt(m_handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
        return FailWithLastError("detect socket error", code, text);
    return error == 0 || KelSocketErrorText(error, "establishing connection", GetPeerText(), code, text);
}

void CKelSocket::SetSocketOptions() {
    const DWORD milliseconds = std::clamp(m_ioTimeOut, 0, INT32_MAX / 1000) * 1000;
    SetOption(m_handle, SOL_SOCKET, SO_KEEPALIVE, TRUE);
    SetOption(m_handle, IPPROTO_TCP, TCP_NODELAY, TRUE);
    SetOption(m_handle, SOL_SOCKET, SO_RCVTIMEO, milliseconds);
    SetOption(m_handle, SOL_SOCKET, SO_SNDTIMEO, milliseconds);
}

bool CKelSocket::Close(bool quiet, KelResult& code, CKelString& text) {
    if (IsOpen()) {
        ShutDownSsl();
        const bool shutDown = shutdown(m_handle, SD_SEND) == 0;
        if (!shutDown && !quiet)
            FailWithLastError("shutting down socket", code, text);
        const bool closed = closesocket(std::exchange(m_handle, INVALID_SOCKET)) == 0;
        if (!closed && shutDown && !quiet)
            FailWithLastError("closing socket", code, text);
    }
    Reset(false);
    return true;
}

void CKelSocket::CloseQuietly() {
    KelResult code = KelResult::Ok;
    CKelString text;
    Close(true, code, text);
}

void CKelSocket::CloseKeepingSettings() {
    const int32_t connectTimeOut = m_connectTimeOut;
    const int32_t ioTimeOut = m_ioTimeOut;
    CKelHttpProgress* const progress = m_progress;
    CloseQuietly();
    SetTimeOuts(connectTimeOut, ioTimeOut);
    m_progress = progress;
}
