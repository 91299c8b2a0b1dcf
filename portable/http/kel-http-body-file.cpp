// Message bodies between our own socket and files.
#include "portable/http/kel-http-connection.h"

#include "portable/http/kel-http-body.h"
#include "portable/http/kel-http-upload.h"

namespace {

constexpr wchar_t kClosedInChunks[] = L"socket closed while receiving chunked body";

// Collects the body so that the file is written, and the progress reported, in pieces of one size.
class CDownload {
public:
    CDownload(CKelHttpConnection& connection, bool reportProgress, time_t& lastActivity, KelResult& code,
              CKelString& text)
        : m_connection(connection),
          m_reportProgress(reportProgress),
          m_lastActivity(lastActivity),
          m_code(code),
          m_text(text) {}

    int64_t GetTotal() const { return m_total; }

    bool ToFile(const CKelString& path, int64_t length) {
        if (!KelOpenForWrite(path, m_file, false, m_code, m_text))
            return false;
        if (!(length == kKelHttpChunked ? ReceiveChunks() : Receive(length)))
            return false;
        if (m_connection.closeAfterResponse)
            m_connection.socket.CloseQuietly();
        if (!WritePiece() || !m_file.Close(m_code, m_text))
            return false;
        return !m_peerClosed || length == kKelHttpUnknownLength ||
               KelFail(m_code, m_text, KelResult::Io, L"Premature end of file while reading remote file");
    }

private:
    static constexpr int32_t kPieceSize = 0x8000;

    // Ends early, and well, when the peer closes.
    bool Receive(int64_t count) {
        for (int32_t received = 0; count > 0 && !m_peerClosed; count -= received) {
            if (!PassOnFullPiece())
                return false;
            const auto room = static_cast<int32_t>(std::min<int64_t>(count, kPieceSize - m_filled));
            if (!m_connection.socket.ReceiveInto(m_piece + m_filled, room, received, m_code, m_text))
                return KelFailIn(L"Downloading file: ", m_text);
            m_peerClosed = received == 0;
            m_filled += received;
            m_total += received;
        }
        return true;
    }

    bool ReceiveChunks() {
        CKelSocket& socket = m_connection.socket;
        uint64_t size = 0;
        do {
            if (!PassOnFullPiece() || !KelHttpReceiveChunkSize(socket, kClosedInChunks, size, m_code, m_text) ||
                !Receive(static_cast<int64_t>(size)))
                return false;
            if (m_peerClosed)
                return true;
            if (!KelHttpReceiveChunkClosing(socket, kClosedInChunks, m_code, m_text))
                return false;
        } while (size > 0);
        return true;
    }

    bool PassOnFullPiece() {
        if (m_filled < kPieceSize)
            return true;
        m_lastActivity = time(nullptr);
        return WritePiece() && KelHttpReportProgress(m_connection.progress, KelHttpProgressKind::Receiving, m_total,
                                                     m_reportProgress, m_code, m_text);
    }

    bool WritePiece() { return m_filled == 0 || m_file.Write(m_piece, std::exchange(m_filled, 0), m_code, m_text); }

    CKelHttpConnection& m_connection;
    const bool m_reportProgress;
    time_t& m_lastActivity;
    KelResult& m_code;
    CKelString& m_text;
    CKelFile m_file;
    char m_piece[kPieceSize];
    int32_t m_filled = 0;
    int64_t m_total = 0;
    bool m_peerClosed = false;
};

}  // namespace

bool CKelHttpConnection::ReceiveBodyToFile(const CKelString& path, CKelHttpTransaction& transaction,
                                           time_t& lastActivity, KelResult& code, CKelString& text) {
    int64_t& length = transaction.body.length;
    if (progress && progress->scaleDivisor != 0 && length != kKelHttpChunked)
        progress->scaleDivisor = length;
    CDownload download(*this, transaction.reportProgress, lastActivity, code, text);
    if (!download.ToFile(path, length))
        return false;
    length = download.GetTotal();
    return true;
}

bool CKelHttpConnection::SendBodyFromFile(CKelFileChunkReader& reader, bool chunked, CKelHttpTransaction& transaction,
                                          time_t& lastActivity, KelResult& code, CKelString& text) {
    const auto send = [&](const char* bytes, int32_t count) {
        if (!(chunked ? KelHttpSendChunk(socket, bytes, count, code, text) : socket.Write(bytes, count, code, text)))
            return KelFailIn(L"Cannot write remote file: ", text);
        lastActivity = time(nullptr);
        return true;
    };
    if (!KelHttpUploadFile(reader, transaction, progress, send, code, text))
        return false;
    return !chunked || KelHttpSendChunk(socket, "", 0, code, text) || KelFailIn(L"Cannot write chunk: ", text);
}
