// The socket's side of SSL: the handshake, and sending and receiving through an established connection.
#include "portable/net/kel-socket.h"

#include <algorithm>
#include <climits>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "portable/base/kel-base.h"
#include "portable/net/kel-ssl.h"

namespace {

constexpr char kStem[] = "kel-socket";
enum Site { kErrorAfterWholeWrite = 1616 };

constexpr wchar_t kCertificateRequired[] = L"Client certificate is required for this connection";
constexpr wchar_t kNotInitialized[] = L"SSL not initialized";
constexpr char kNegotiating[] = "negotiating SSL";
constexpr char kReceiving[] = "receiving data";
constexpr char kSending[] = "sending data";

bool UseClientCertificate(SSL* connection, const CKelString& path, KelResult& code, CKelString& text) {
    if (!KelSslUseCertificateFile(connection, path, kKelSslFilePem, code, text) ||
        !KelSslUseRsaKeyFile(connection, path, kKelSslFilePem, code, text))
        return false;
    return SSL_check_private_key(connection) > 0 ||
           KelFail(code, text, KelResult::Security, L"server private key check failed");
}

// The handshake has a place for names only, none for addresses.
bool AnnounceHost(SSL* connection, const CKelStringA& host) {
    const CKelHolder<ASN1_OCTET_STRING*, ASN1_OCTET_STRING_free> address(a2i_IPADDRESS(host));
    return address || SSL_set_tlsext_host_name(connection, host.GetString()) == 1;
}

// Under TLS 1.3 the client's handshake is over before the server misses the certificate.
bool IsCertificateDemand(int kind) {
    return kind == SSL_ERROR_WANT_X509_LOOKUP ||
           (kind == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_TLSV13_ALERT_CERTIFICATE_REQUIRED);
}

// Under TLS 1.3 the server refuses a certificate after the client's handshake too.
bool IsCertificateRefusal(int kind) {
    constexpr int kRefusals[] = {SSL_R_SSLV3_ALERT_BAD_CERTIFICATE,     SSL_R_SSLV3_ALERT_UNSUPPORTED_CERTIFICATE,
                                 SSL_R_SSLV3_ALERT_CERTIFICATE_REVOKED, SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED,
                                 SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN, SSL_R_TLSV1_ALERT_UNKNOWN_CA};
    return kind == SSL_ERROR_SSL && std::ranges::count(kRefusals, ERR_GET_REASON(ERR_peek_error())) > 0;
}

long FollowRecords(BIO* bio, int operation, const char* bytes, size_t, int, long, int result, size_t* processed) {
    if (operation == (BIO_CB_READ | BIO_CB_RETURN) && result > 0 && processed)
        reinterpret_cast<CKelTlsRecordFraming*>(BIO_get_callback_arg(bio))->Take(bytes, *processed);
    return result;
}

// `context` names the peer.
CKelString WriteErrorText(int kind, const CKelString& context) {
    if (kind == SSL_ERROR_NONE)
        return context + L"Bad error code SSL_ERROR_NONE, written wrong number of chars";
    if (kind == SSL_ERROR_SYSCALL || kind == SSL_ERROR_ZERO_RETURN)
        return context + L"server closed connection when we were writing to it: " + KelSslLastError();
    return L"SSL write error: " + context + KelSslLastError();
}

}  // namespace

bool CKelSocket::StartSsl(const CKelStringA& host, bool firstAttempt, const CKelString& clientCertificateFile,
                          KelResult& code, CKelString& text) {
    // From here on nothing may leave in the clear, whatever becomes of the handshake.
    FreeSsl();
    m_sslOn = true;
    m_timedOut = false;
    m_receivePosition = m_receiveLength;
    if (!KelSslInit(m_progress, code, text))
        return false;
    m_ssl = SSL_new(KelSslGetContext(firstAttempt));
    if (!m_ssl || !AnnounceHost(m_ssl, host))
        KelFail(code, text, KelResult::BadInput, L"cannot start SSL session");
    else if ((clientCertificateFile.IsEmpty() || UseClientCertificate(m_ssl, clientCertificateFile, code, text)) &&
             Handshake(host, code, text))
        return true;
    FreeSsl();
    return false;
}

bool CKelSocket::Handshake(const CKelStringA& host, KelResult& code, CKelString& text) {
    BIO* const bio = BIO_new_socket(static_cast<int>(m_handle), BIO_NOCLOSE);
    if (!bio)
        return KelFail(code, text, KelResult::BadInput, L"cannot init BIO for socket");
    m_records = {};
    BIO_set_callback_arg(bio, reinterpret_cast<char*>(&m_records));
    BIO_set_callback_ex(bio, FollowRecords);
    SSL_set_bio(m_ssl, bio, bio);

    KelSslSetPeerCheck(m_ssl, host, m_peerCheck);
    ERR_clear_error();
    const int result = SSL_connect(m_ssl);
    int socketError = 0;
    const int kind = SslErrorKind(result, socketError);
    const CKelString context = KelSocketContext(kNegotiating, GetPeerText());
    // A resumed session brings no certificate for the handshake to check.
    if (result > 0)
        return KelSslCheckPeer(m_ssl, host, text) || KelFail(code, text, KelResult::Security, context + text);
    if (!m_peerCheck.failure.IsEmpty())
        return KelFail(code, text, KelResult::Security, context + m_peerCheck.failure);
    if (IsCertificateDemand(kind))
        return KelFail(code, text, KelResult::Security, context + kCertificateRequired);
    // A peer that lets the time-out run out, drops the line or ends it has said nothing about SSL.
    if (kind == SSL_ERROR_ZERO_RETURN || (kind == SSL_ERROR_SYSCALL && socketError != 0)) {
        FailTransfer(kind == SSL_ERROR_ZERO_RETURN ? kDroppedByPeer : socketError, kReceiving, code, text);
        return KelFailIn(L"cannot switch to SSL mode: ", text);
    }
    return KelFail(code, text, KelResult::Protocol,
                   KelFormat(L"cannot switch to SSL mode: %s%s (error %d)", context.GetString(),
                             KelSslLastError().GetString(), kind));
}

bool CKelSocket::SendSsl(const char* bytes, int32_t count, KelResult& code, CKelString& text) {
    if (!m_ssl)
        return KelFail(code, text, KelResult::BadInput, kNotInitialized);
    ERR_clear_error();
    const int written = SSL_write(m_ssl, bytes, count);
    int socketError = 0;
    const int kind = SslErrorKind(written, socketError);
    if (written == count) {
        KelRequire(kind == SSL_ERROR_NONE, kStem, kErrorAfterWholeWrite);
        return true;
    }
    // A farewell to a peer that takes no more would wait out a second time-out.
    SSL_set_quiet_shutdown(m_ssl, 1);
    // A time-out or a reset is the socket's to tell, as it would without SSL.
    if (kind == SSL_ERROR_SYSCALL && socketError != 0) {
        FailTransfer(socketError, kSending, code, text);
        return KelFail(code, text, KelResult::Io, L"SSL write error: " + text);
    }
    return KelFail(code, text, KelResult::Io, WriteErrorText(kind, KelSocketContext(kSending, GetPeerText())));
}

bool CKelSocket::ReceiveSsl(char* buffer, int32_t room, int32_t& count, KelResult& code, CKelString& text) {
    if (!m_ssl)
        return KelFail(code, text, KelResult::BadInput, kNotInitialized);
    ERR_clear_error();
    const int received = SSL_read(m_ssl, buffer, room);
    int socketError = 0;
    const int kind = SslErrorKind(received, socketError);
    if (kind == SSL_ERROR_NONE)
        count = received;
    const bool cut = kind == SSL_ERROR_ZERO_RETURN && !m_records.IsBetweenRecords();
    if ((kind == SSL_ERROR_NONE || kind == SSL_ERROR_ZERO_RETURN) && !cut)
        return true;

    SSL_set_quiet_shutdown(m_ssl, 1);
    const CKelString context = KelSocketContext(kReceiving, GetPeerText());
    if (cut)
        return KelFail(code, text, KelResult::Io,
                       L"SSL read error: " + context + L"the connection ended inside a record");
    if (IsCertificateDemand(kind))
        return KelFail(code, text, KelResult::Protocol, context + kCertificateRequired);
    if (IsCertificateRefusal(kind))
        return KelFail(code, text, KelResult::Protocol, L"SSL read error: " + context + KelSslLastError());
    if (kind == SSL_ERROR_SYSCALL && socketError != 0)
        FailTransfer(socketError, kReceiving, code, text);
    else
        text = context + KelSslLastError();
    return KelFail(code, text, KelResult::Io, L"SSL read error: " + text);
}

// OpenSSL takes the end of the stream for the peer's close, and so a reset that Wine handed out as one (WasReset).
int CKelSocket::SslErrorKind(int result, int& socketError) const {
    socketError = WSAGetLastError();
    const int kind = SSL_get_error(m_ssl, result);
    if (kind != SSL_ERROR_ZERO_RETURN || !BIO_eof(SSL_get_rbio(m_ssl)) || !WasReset())
        return kind;
    socketError = WSAECONNRESET;
    return SSL_ERROR_SYSCALL;
}

void CKelTlsRecordFraming::Take(const char* bytes, size_t count) {
    while (count > 0) {
        const size_t body = std::min(count, m_bodyLeft);
        m_bodyLeft -= body;
        bytes += body;
        count -= body;
        if (count == 0)
            break;
        m_header[m_headerSeen++] = static_cast<unsigned char>(*bytes++);
        --count;
        if (m_headerSeen == kHeaderSize) {
            m_bodyLeft = static_cast<size_t>(m_header[kLengthHigh]) << CHAR_BIT | m_header[kLengthLow];
            m_headerSeen = 0;
        }
    }
}

void CKelSocket::ShutDownSsl() {
    if (m_ssl)
        SSL_shutdown(m_ssl);
    FreeSsl();
}

void CKelSocket::FreeSsl() {
    if (!m_ssl)
        return;
    SSL_free(std::exchange(m_ssl, nullptr));
    // Drops the thread's error queue and generators: a static OpenSSL never hears of a thread's end.
    OPENSSL_thread_stop();
}
