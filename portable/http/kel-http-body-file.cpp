// Message bodies between our own socket and files.
#include "portable/http/kel-http-connection.h"

#include "portable/http/kel-http-body.h"
#include "portable/http/kel-http-upload.h"
#include "portable/text/kel-string-util.h"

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
        if (!m_buffer.Allocate(kBufferSize))
            return KelFail(m_code, m_text, KelResult::DiskFull, KelGetErrorText(ERROR_NOT_ENOUGH_MEMORY));
        if (!KelOpenForWrite(path, m_file, false, m_code, m_text))
            return false;
        if (!(length == kKelHttpChunked ? ReceiveChunks() : Receive(length)))
            return false;
        if (m_connection.closeAfterResponse)
            m_connection.socket.CloseQuietly();
        if (!WriteRest() || !m_file.Close(m_code, m_text))
            return false;
        return !m_peerClosed || length == kKelHttpUnknownLength ||
               KelFail(m_code, m_text, KelResult::Io, L"Premature end of file while reading remote file");
    }

private:
    static constexpr int32_t kPieceSize = 0x8000;
    // A ring of whole pieces: each receive has its cost, however little it brings.
    static constexpr int32_t kBufferSize = 8 * kPieceSize;

    // Ends early, and well, when the peer closes.
    bool Receive(int64_t count) {
        for (int32_t received = 0; count > 0 && !m_peerClosed; count -= received) {
            if (!PassOnPieces(kPieceSize))
                return false;
            const auto room = static_cast<int32_t>(std::min<int64_t>(count, kBufferSize - m_total % kBufferSize));
            if (!m_connection.socket.ReceiveInto(At(m_total), room, received, m_code, m_text))
                return KelFailIn(L"Downloading file: ", m_text);
            m_peerClosed = received == 0;
            m_total += received;
        }
        return true;
    }

    bool ReceiveChunks() {
        CKelSocket& socket = m_connection.socket;
        uint64_t size = 0;
        do {
            if (!PassOnPieces(kPieceSize) || !KelHttpReceiveChunkSize(socket, kClosedInChunks, size, m_code, m_text) ||
                !Receive(static_cast<int64_t>(size)))
                return false;
            if (m_peerClosed)
                return true;
            if (!KelHttpReceiveChunkClosing(socket, kClosedInChunks, m_code, m_text))
                return false;
        } while (size > 0);
        return true;
    }

    // Writes and reports whole pieces for as long as `atLeast` bytes are waiting.
    bool PassOnPieces(int32_t atLeast) {
        while (m_total - m_written >= atLeast) {
            m_lastActivity = time(nullptr);
            if (!Write(kPieceSize) || !KelHttpReportProgress(m_connection.progress, KelHttpProgressKind::Receiving,
                                                             m_written, m_reportProgress, m_code, m_text))
                return false;
        }
        return true;
    }

    // The last piece is not reported, even when it is a whole one.
    bool WriteRest() { return PassOnPieces(kPieceSize + 1) && Write(static_cast<int32_t>(m_total - m_written)); }

    bool Write(int32_t count) {
        return count == 0 || m_file.Write(At(std::exchange(m_written, m_written + count)), count, m_code, m_text);
    }

    char* At(int64_t position) const { return m_buffer.Get() + position % kBufferSize; }

    CKelHttpConnection& m_connection;
    const bool m_reportProgress;
    time_t& m_lastActivity;
    KelResult& m_code;
    CKelString& m_text;
    CKelFile m_file;
    CKelHeapPtr<char> m_buffer;
    int64_t m_written = 0;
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
