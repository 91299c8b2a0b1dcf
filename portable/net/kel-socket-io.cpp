// The socket's buffered sending and receiving.
#include <algorithm>
#include <cstring>

#include "portable/base/kel-base.h"
#include "portable/net/kel-http-progress.h"
#include "portable/net/kel-socket.h"

namespace {

constexpr char kStem[] = "kel-socket";
enum Site { kNothingToSend = 1557, kNoRoomToReceive = 1702 };

bool FailStopped(KelResult& code, CKelString& text) {
    return KelFail(code, text, KelResult::Stopped, L"stopped by user");
}

}  // namespace

bool CKelSocket::Send(const void* bytes, int32_t count, KelResult& code, CKelString& text) {
    if (!KelRequire(count > 0, kStem, kNothingToSend))
        return KelSocketErrorText(WSAEINVAL, "sending data", GetPeerText(), code, text);
    m_timedOut = false;
    if (m_stopRequested)
        return FailStopped(code, text);
    const auto* block = static_cast<const char*>(bytes);
    if (m_sslOn ? SendSsl(block, count, code, text) : SendPlain(block, count, code, text))
        return true;
    CloseQuietly();
    return false;
}

bool CKelSocket::SendPlain(const char* bytes, int32_t count, KelResult& code, CKelString& text) {
    const int sent = send(m_handle, bytes, count, 0);
    if (sent == count)
        return true;
    if (sent == SOCKET_ERROR)
        return FailTransfer(WSAGetLastError(), "sending data", code, text);
    KelSocketErrorText(kDroppedByPeer, "sending data", GetPeerText(), code, text);
    return KelFail(text, text + L": written wrong number of chars");
}

bool CKelSocket::SendFullBuffer(KelResult& code, CKelString& text) {
    if (m_progress && m_progress->scaleMultiplier > 0 &&
        !KelHttpReportProgress(m_progress, KelHttpProgressKind::Sending, m_writeCount, true, code, text))
        return false;
    if (Flush(code, text))
        return true;
    if (code != KelResult::Stopped)
        code = KelResult::Io;
    return false;
}

bool CKelSocket::WriteByte(char byte, KelResult& code, CKelString& text) {
    if (m_sendLength == kBufferSize && !SendFullBuffer(code, text))
        return false;
    m_sendBuffer[m_sendLength++] = byte;
    return true;
}

bool CKelSocket::Write(const void* bytes, int32_t count, KelResult& code, CKelString& text) {
    for (m_writeCount = 0; m_writeCount < count;) {
        if (m_sendLength == kBufferSize && !SendFullBuffer(code, text))
            return false;
        const int32_t taken = std::min(count - m_writeCount, kBufferSize - m_sendLength);
        memcpy(m_sendBuffer + m_sendLength, static_cast<const char*>(bytes) + m_writeCount, taken);
        m_sendLength += taken;
        m_writeCount += taken;
    }
    return true;
}

bool CKelSocket::Write(const CKelStringA& bytes, KelResult& code, CKelString& text) {
    return Write(bytes.GetString(), bytes.GetLength(), code, text);
}

bool CKelSocket::Flush(KelResult& code, CKelString& text) {
    if (m_sendLength > 0 && !Send(m_sendBuffer, m_sendLength, code, text))
        return false;
    m_sendLength = 0;
    return true;
}

// Leaves the buffer empty at the end of the stream.
bool CKelSocket::Refill(KelResult& code, CKelString& text) {
    m_receivePosition = 0;
    return Receive(m_receiveBuffer, kBufferSize, m_receiveLength, code, text);
}

bool CKelSocket::Receive(char* buffer, int32_t room, int32_t& count, KelResult& code, CKelString& text) {
    count = 0;
    m_timedOut = false;
    {
        const CKelCountGuard busy(m_busy);
        if (m_stopRequested)
            return FailStopped(code, text);
        if (m_sslOn)
            return ReceiveSsl(buffer, room, count, code, text);
        if (ReceivePlain(buffer, room, count, code, text))
            return true;
    }
    // Outside the guard's scope, because closing sets the busy counter to zero.
    CloseQuietly();
    return false;
}

// Wine hands out a reset that it noticed before the receive as a plain end of the stream. An empty send still tells.
bool CKelSocket::WasReset() const {
    return send(m_handle, "", 0, 0) == SOCKET_ERROR && WSAGetLastError() == WSAECONNRESET;
}

bool CKelSocket::ReceivePlain(char* buffer, int32_t room, int32_t& count, KelResult& code, CKelString& text) {
    const int received = recv(m_handle, buffer, room, 0);
    if (received == SOCKET_ERROR || (received == 0 && WasReset()))
        return FailTransfer(WSAGetLastError(), "receiving data", code, text);
    count = received;
    return true;
}

bool CKelSocket::ReceiveByte(char& byte, bool& endOfStream, KelResult& code, CKelString& text) {
    endOfStream = false;
    if (m_receivePosition == m_receiveLength && !Refill(code, text))
        return false;
    endOfStream = m_receiveLength == 0;
    if (!endOfStream)
        byte = m_receiveBuffer[m_receivePosition++];
    return true;
}

bool CKelSocket::ReceiveBlock(int64_t maxCount, std::string_view& block, KelResult& code, CKelString& text) {
    block = {};
    if (!KelRequire(maxCount > 0, kStem, kNoRoomToReceive))
        return KelSocketErrorText(WSAEINVAL, "receiving data", GetPeerText(), code, text);
    if (m_receivePosition == m_receiveLength && !Refill(code, text))
        return false;
    const auto count = static_cast<int32_t>(std::min<int64_t>(maxCount, m_receiveLength - m_receivePosition));
    block = std::string_view(m_receiveBuffer + m_receivePosition, count);
    m_receivePosition += count;
    return true;
}

bool CKelSocket::ReceiveInto(char* buffer, int32_t room, int32_t& count, KelResult& code, CKelString& text) {
    if (room > 0 && m_receivePosition == m_receiveLength)
        return Receive(buffer, room, count, code, text);
    std::string_view block;
    const bool received = ReceiveBlock(room, block, code, text);
    count = static_cast<int32_t>(block.copy(buffer, block.size()));
    return received;
}

bool CKelSocket::ReceiveLine(CKelStringA& line, bool& endOfStream, KelResult& code, CKelString& text) {
    line.Truncate(0);
    for (int32_t returns = 0;;) {
        char byte = 0;
        if (!ReceiveByte(byte, endOfStream, code, text))
            return KelFailIn(L"receiving line: ", text);
        if (endOfStream || byte == '\n')
            return true;
        if (byte != '\r' && returns > 0)
            return KelFail(code, text, KelResult::Protocol, L"No LF after CR at the end of line");
        // CRs are not stored, but a run of them must end too.
        if ((byte == '\r' ? returns++ : line.GetLength()) == kMaxLineLength)
            return KelFail(code, text, KelResult::Protocol, L"line too long");
        if (byte != '\r')
            line += byte;
    }
}

bool CKelSocket::ReceiveTail(CKelStringA& tail, KelResult& code, CKelString& text) {
    for (;;) {
        std::string_view block;
        if (!ReceiveBlock(kBufferSize, block, code, text))
            return KelFailIn(L"getting tail: ", text);
        if (block.empty())
            return true;
        const int before = tail.GetLength();
        tail.Append(block.data(), static_cast<int>(block.size()));
        if (tail.GetLength() == before)
            return KelFail(code, text, KelResult::BadInput, L"getting tail: memory allocation failed");
    }
}
