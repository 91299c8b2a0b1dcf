// Sized, chunked and open-ended bodies in memory.
#include "portable/http/kel-http-body.h"

#include "portable/net/kel-socket.h"

#include "portable/text/kel-string-util.h"

namespace {

constexpr uint64_t kChunkLimit = 0x40000000;
constexpr wchar_t kClosedInChunks[] = L"socket closed while receiving chunked content";

// A string grows by a kilobyte at a time, which would copy a large body over and over.
bool MakeRoom(CKelStringA& body, int64_t added, KelResult& code, CKelString& text) {
    const int64_t needed = body.GetLength() + added;
    if (needed > kKelHttpMemoryBodyLimit)
        return KelHttpFailTooLongForMemory(needed, code, text);
    int room = static_cast<int>(needed);
    if (room > body.GetCapacity())
        room = std::clamp(2 * body.GetLength(), room, kKelHttpMemoryBodyLimit);
    return body.GetBuffer(room) || KelFail(code, text, KelResult::DiskFull, KelGetErrorText(ERROR_NOT_ENOUGH_MEMORY));
}

bool AppendExact(CKelSocket& socket, uint64_t count, CKelStringA& body, KelResult& code, CKelString& text) {
    if (count >= kChunkLimit)
        return KelFail(code, text, KelResult::BadInput, KelFormat(L"chunk too long: %lld", count));
    if (!MakeRoom(body, static_cast<int64_t>(count), code, text))
        return false;
    for (std::string_view block; count > 0; count -= block.size()) {
        if (!socket.ReceiveBlock(static_cast<int64_t>(count), block, code, text))
            return KelFailIn(L"receiving body: ", text);
        if (block.empty())
            return KelFail(code, text, KelResult::Io, L"socket closed while receiving message body");
        body.Append(block.data(), static_cast<int>(block.size()));
    }
    return true;
}

bool AppendChunk(CKelSocket& socket, CKelStringA& body, uint64_t& size, KelResult& code, CKelString& text) {
    return KelHttpReceiveChunkSize(socket, kClosedInChunks, size, code, text) &&
           AppendExact(socket, size, body, code, text) &&
           KelHttpReceiveChunkClosing(socket, kClosedInChunks, code, text);
}

bool AppendChunks(CKelSocket& socket, CKelStringA& body, KelResult& code, CKelString& text) {
    uint64_t size = 0;
    do {
        if (!AppendChunk(socket, body, size, code, text))
            return false;
    } while (size > 0);
    return true;
}

bool AppendUntilClose(CKelSocket& socket, CKelStringA& body, KelResult& code, CKelString& text) {
    std::string_view block;
    do {
        if (!socket.ReceiveBlock(CKelSocket::kBufferSize, block, code, text))
            return KelFailIn(L"getting tail: ", text);
        if (!KelHttpAppendToBody(body, block, code, text))
            return false;
    } while (!block.empty());
    return true;
}

bool ReceiveWholeLine(CKelSocket& socket, const wchar_t* closedText, CKelStringA& line, KelResult& code,
                      CKelString& text) {
    bool closed = false;
    if (!socket.ReceiveLine(line, closed, code, text))
        return false;
    return !closed || KelFail(code, text, KelResult::Io, closedText);
}

}  // namespace

bool KelHttpAppendToBody(CKelStringA& body, std::string_view bytes, KelResult& code, CKelString& text) {
    if (bytes.empty())
        return true;
    if (!MakeRoom(body, bytes.size(), code, text))
        return false;
    body.Append(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

bool KelHttpFailTooLongForMemory(int64_t length, KelResult& code, CKelString& text) {
    return KelFail(code, text, KelResult::BadInput,
                   KelFormat(L"Response body is too long for memory, %lld bytes", length));
}

bool KelHttpParseChunkSize(const CKelStringA& line, uint64_t& size, KelResult& code, CKelString& text) {
    std::string_view rest = line.GetView();
    if (KelHttpTakeNumber(rest, 16, INT64_MAX, size) && (rest.empty() || rest.front() == ' ' || rest.front() == '\t'))
        return true;
    return KelFail(code, text, KelResult::Protocol, L"bad chunk length: " + CKelString(line));
}

bool KelHttpReceiveChunkSize(CKelSocket& socket, const wchar_t* closedText, uint64_t& size, KelResult& code,
                             CKelString& text) {
    CKelStringA line;
    return ReceiveWholeLine(socket, closedText, line, code, text) && KelHttpParseChunkSize(line, size, code, text);
}

bool KelHttpReceiveChunkClosing(CKelSocket& socket, const wchar_t* closedText, KelResult& code, CKelString& text) {
    CKelStringA line;
    if (!ReceiveWholeLine(socket, closedText, line, code, text))
        return false;
    return line.Trim().IsEmpty() || KelFail(code, text, KelResult::Protocol, L"bad chunk closing: " + CKelString(line));
}

bool KelHttpReceiveExact(CKelSocket& socket, int64_t count, CKelStringA& body, KelResult& code, CKelString& text) {
    body.Empty();
    return AppendExact(socket, static_cast<uint64_t>(count), body, code, text);
}

bool KelHttpReceiveChunk(CKelSocket& socket, CKelStringA& body, KelResult& code, CKelString& text) {
    body.Empty();
    uint64_t size = 0;
    return AppendChunk(socket, body, size, code, text);
}

bool KelHttpReceiveBody(CKelSocket& socket, bool readToClose, int64_t length, CKelStringA& body, KelResult& code,
                        CKelString& text) {
    body.Empty();
    if (length == kKelHttpChunked)
        return AppendChunks(socket, body, code, text);
    if (length == kKelHttpUnknownLength)
        return !readToClose || AppendUntilClose(socket, body, code, text);
    return KelHttpReceiveExact(socket, length, body, code, text);
}

bool KelHttpSendChunk(CKelSocket& socket, const void* bytes, int32_t count, KelResult& code, CKelString& text) {
    return socket.Write(KelFormat("%x\r\n", count), code, text) && socket.Write(bytes, count, code, text) &&
           socket.Write("\r\n", code, text);
}
