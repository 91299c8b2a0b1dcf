// The records' own operations.
#include "portable/http/kel-http-records.h"

#include <cstdio>

#include "portable/file/kel-chunk-reader.h"
#include "portable/http/kel-http-body.h"

CKelStringA KelHttpLengthText(int64_t length) {
    if (length == kKelHttpUnknownLength)
        return "[unknown]";
    return length == kKelHttpChunked ? CKelStringA("[chunked]") : KelFormat("%lld", length);
}

void CKelHttpResponseBody::Reset() {
    if (std::exchange(temporaryFile, false))
        KelDeleteFileSilent(fileName);
    length = 0;
    text.Empty();
    fileName.Empty();
    complete = false;
}

void CKelHttpResponseBody::SetInMemory(const CKelStringA& bytes) {
    const CKelStringA kept = bytes;
    Reset();
    text = kept;
    length = kept.GetLength();
    complete = true;
}

CKelStringA CKelHttpResponseBody::Describe() const {
    if (length == 0)
        return "[empty]";
    if (!complete)
        return "not-complete len=" + KelHttpLengthText(length);
    if (length == text.GetLength())
        return KelFormat("complete-in-memory[%lld]", length);
    if (!fileName.IsEmpty())
        return KelFormat("complete-in-file[%lld-%s]", length, CKelStringA(fileName).GetString());
    return "? len=" + KelHttpLengthText(length);
}

bool CKelHttpResponseBody::FinishPending(CKelSocket& socket, KelResult& code, CKelString& message) {
    constexpr int64_t kSlice = 131072;
    if (length == 0 || std::exchange(complete, true))
        return true;
    for (int64_t left = length; left > 0; left -= kSlice) {
        if (!KelHttpReceiveExact(socket, std::min(left, kSlice), text, code, message))
            return false;
    }
    return true;
}

CKelHttpPeerVersion::CKelHttpPeerVersion(const CKelStringA& text) {
    const int blank = text.Find(' ');
    if (blank >= 0)
        rest = text.Mid(blank + 1);
    const CKelStringA version = blank >= 0 ? text.Left(blank) : text;
    int parts[4];
    if (sscanf(version, "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]) == std::ssize(parts))
        std::ranges::transform(parts, numbers, [](int part) { return static_cast<uint8_t>(part); });
}

void CKelHttpTransaction::Reset() {
    headerLines.Empty();
    requestBody.Empty();
    bodySource = nullptr;
    requestBodyLength = 0;
    bodyPrefix.Empty();
    bodySuffix.Empty();
    useExpect = reportProgress = noRetry = acceptBodyInFile = false;
    body.Reset();
    ClearResponse();
    sessionId.Empty();
    sequenceNumber = 0;
}

void CKelHttpTransaction::ClearResponse() {
    status = kKelHttpNoStatus;
    reason.Empty();
    headers.RemoveAll();
    const CKelString callersFile = body.temporaryFile ? CKelString() : body.fileName;
    body.Reset();
    body.fileName = callersFile;
}

CKelStringA CKelHttpTransaction::GetHeader(const char* name) const {
    const auto* header = headers.Lookup(name);
    return header ? header->value : CKelStringA();
}

CKelString CKelHttpTransaction::ServerSays() const {
    return KelFormat(L"Server says: %S (status code %d)", reason.GetString(), status);
}

bool CKelHttpTransaction::HasBodyFile() const {
    return bodySource && (!bodySource->GetPath().IsEmpty() || bodySource->IsOpen());
}
