// A blocking, buffered IPv4 TCP client socket with an optional SSL layer.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <string_view>

#include "portable/base/kel-result.h"
#include "portable/net/kel-ssl.h"
#include "portable/text/kel-string.h"

class CKelHttpProgress;
struct ssl_st;

// Follows the frames of the TLS records that arrive, so that a close inside a record can be told from one between two:
// OpenSSL reports both as the end of the stream.
class CKelTlsRecordFraming {
public:
    // The bytes as they came from the connection, still encrypted.
    void Take(const char* bytes, size_t count);
    bool IsBetweenRecords() const { return m_headerSeen == 0 && m_bodyLeft == 0; }

private:
    static constexpr int kHeaderSize = 5;  // type, version, and the length of the body in two bytes
    static constexpr int kLengthHigh = 3;
    static constexpr int kLengthLow = 4;
    unsigned char m_header[kHeaderSize] = {};
    int m_headerSeen = 0;
    size_t m_bodyLeft = 0;
};

// Used by one thread; only RequestStop and IsBusy are for others.
// Every failed send and every failed plain receive closes the socket, and every close resets it.
class CKelSocket {
public:
    static constexpr int32_t kBufferSize = 32768;
    static constexpr int32_t kMaxLineLength = 32768;
    static constexpr int32_t kDefaultIoTimeOut = 90;

    CKelSocket() { Reset(true); }
    CKelSocket(const CKelSocket&) = delete;
    CKelSocket& operator=(const CKelSocket&) = delete;
    ~CKelSocket() { CloseQuietly(); }

    // Drops the connection, the buffers, the time-outs and the progress object. The client certificate file stays.
    void Reset(bool clearStop);

    // In seconds, for the next Connect. A connect time-out of 0 means none.
    void SetTimeOuts(int32_t connectSeconds, int32_t ioSeconds);
    void SetProgress(CKelHttpProgress* progress) { m_progress = progress; }  // not owned
    // A PEM file with the certificate and its RSA key; empty for none.
    void SetClientCertificateFile(const CKelString& path) { m_clientCertificateFile = path; }

    // Closes an open connection first. A failed handshake is tried once more on a new connection, with the same
    // time-outs and progress object, unless the I/O time-out ran out. A failure leaves the socket closed.
    [[nodiscard]] bool Connect(const CKelStringA& host, int32_t port, bool ssl, KelResult& code, CKelString& text);
    // Runs the handshake on the open connection and checks that the peer is `host`. Close the socket after a failure.
    [[nodiscard]] bool StartSsl(const CKelStringA& host, bool firstAttempt, const CKelString& clientCertificateFile,
                                KelResult& code, CKelString& text);
    // Always true. Unless `quiet`, trouble on the way still sets the code and the text.
    bool Close(bool quiet, KelResult& code, CKelString& text);
    void CloseQuietly();

    bool IsOpen() const { return m_handle != INVALID_SOCKET; }
    bool IsSsl() const { return m_sslOn; }
    CKelString GetPeerText() const;  // "host:port"

    // Sends the whole block, which must not be empty, past the send buffer. What was received and not yet read stays:
    // an answer may arrive before the body that it answers has gone.
    [[nodiscard]] bool Send(const void* bytes, int32_t count, KelResult& code, CKelString& text);
    // Buffered: bytes leave in blocks of kBufferSize, and the rest with Flush. Before each full block, a progress
    // object with a positive multiplier is told how much of the current Write has been taken.
    [[nodiscard]] bool WriteByte(char byte, KelResult& code, CKelString& text);
    [[nodiscard]] bool Write(const void* bytes, int32_t count, KelResult& code, CKelString& text);
    [[nodiscard]] bool Write(const CKelStringA& bytes, KelResult& code, CKelString& text);
    [[nodiscard]] bool Flush(KelResult& code, CKelString& text);

    // The peer's close is a success that sets `endOfStream`; a reset, a time-out or a close inside a TLS record is a
    // failure.
    [[nodiscard]] bool ReceiveByte(char& byte, bool& endOfStream, KelResult& code, CKelString& text);
    // Hands out 1 to `maxCount` (positive) bytes, or none at the end of the stream, and waits only when it has none.
    // `block` points into the receive buffer and is good until the next operation.
    [[nodiscard]] bool ReceiveBlock(int64_t maxCount, std::string_view& block, KelResult& code, CKelString& text);
    // The same into the caller's `buffer`, whose `room` is positive. It spares a large body the copy.
    [[nodiscard]] bool ReceiveInto(char* buffer, int32_t room, int32_t& count, KelResult& code, CKelString& text);
    // The line ends with LF, CR LF or the stream, and holds neither CR nor LF.
    [[nodiscard]] bool ReceiveLine(CKelStringA& line, bool& endOfStream, KelResult& code, CKelString& text);
    // Appends all bytes up to the end of the stream, without a bound; after a failure, those that came before it.
    [[nodiscard]] bool ReceiveTail(CKelStringA& tail, KelResult& code, CKelString& text);
    // Forgets what was received and not yet read, so that a new request never reads the leftovers of an old answer.
    void DropUnread() { m_receivePosition = m_receiveLength; }
    // True while bytes that came with the last receive wait to be read.
    bool HasUnread() const { return m_receivePosition < m_receiveLength; }

    // Makes every later send, and every receive that has to wait, fail. It outlasts Close.
    void RequestStop() { m_stopRequested = true; }
    bool IsStopRequested() const { return m_stopRequested; }
    // Whether a receive is waiting for the peer.
    bool IsBusy() const { return m_busy != 0; }
    // Whether the last send, receive or handshake failed because the I/O time-out ran out. The close after the failure
    // keeps it.
    bool HasTimedOut() const { return m_timedOut; }

private:
    // The WinSock code of the error table's row for a transfer that the peer cut short.
    static constexpr int32_t kDroppedByPeer = 0;

    void CloseKeepingSettings();
    bool ConnectTcp(const CKelStringA& host, int32_t port, KelResult& code, CKelString& text);
    bool ConnectBlocking(KelResult& code, CKelString& text);
    bool ConnectWithTimeOut(KelResult& code, CKelString& text);
    bool AwaitConnection(KelResult& code, CKelString& text);
    void SetSocketOptions();

    bool SendPlain(const char* bytes, int32_t count, KelResult& code, CKelString& text);
    bool SendFullBuffer(KelResult& code, CKelString& text);
    bool Refill(KelResult& code, CKelString& text);
    bool Receive(char* buffer, int32_t room, int32_t& count, KelResult& code, CKelString& text);
    bool ReceivePlain(char* buffer, int32_t room, int32_t& count, KelResult& code, CKelString& text);
    bool WasReset() const;
    bool FailWithLastError(const char* action, KelResult& code, CKelString& text) const;
    // For a send or a receive that failed with the WinSock `error`.
    bool FailTransfer(int32_t error, const char* action, KelResult& code, CKelString& text);

    bool Handshake(const CKelStringA& host, KelResult& code, CKelString& text);
    // SSL_get_error for the `result` of the last call, and the WinSock error behind it.
    int SslErrorKind(int result, int& socketError) const;
    bool SendSsl(const char* bytes, int32_t count, KelResult& code, CKelString& text);
    bool ReceiveSsl(char* buffer, int32_t room, int32_t& count, KelResult& code, CKelString& text);
    void ShutDownSsl();
    void FreeSsl();

    SOCKET m_handle = INVALID_SOCKET;
    CKelStringA m_host;
    CKelStringA m_addressText;
    int32_t m_port;
    bool m_sslOn;
    ssl_st* m_ssl = nullptr;
    KelSslPeerCheck m_peerCheck;
    CKelTlsRecordFraming m_records;
    sockaddr_in m_peer;
    char m_receiveBuffer[kBufferSize];
    int32_t m_receiveLength;
    int32_t m_receivePosition;
    char m_sendBuffer[kBufferSize];
    int32_t m_sendLength;
    int32_t m_writeCount;
    CKelHttpProgress* m_progress;
    CKelString m_clientCertificateFile;
    int32_t m_connectTimeOut;
    int32_t m_ioTimeOut;
    volatile LONG m_busy;
    std::atomic<bool> m_stopRequested;
    bool m_timedOut = false;
};

// Starts WinSock once. Only the first call can fail.
[[nodiscard]] bool KelSocketStartup(KelResult& code, CKelString& text);
// Fills in the address of `peer`, and its dotted form. A failure names the host and the port that `peer` holds.
// WinSock must have been started.
[[nodiscard]] bool KelSocketResolve(const CKelStringA& host, sockaddr_in& peer, CKelStringA& addressText,
                                    KelResult& code, CKelString& text);
// Sets "[action peer]: reason" and the code that goes with the WinSock error, and returns false.
bool KelSocketErrorText(int32_t error, const char* action, const CKelString& peer, KelResult& code, CKelString& text);
// The "[action peer]: " that opens the reason of every failure of a connection.
CKelString KelSocketContext(const char* action, const CKelString& peer);

// Whether the text is a dotted IPv4 address in 10/8, 172.16/12 or 192.168/16.
bool KelIsPrivateAddress(const CKelStringA& address);
