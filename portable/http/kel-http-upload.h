// Sends a request body from a file, on either transport.
#pragma once

#include "portable/file/kel-chunk-reader.h"
#include "portable/http/kel-http-records.h"
#include "portable/net/kel-http-progress.h"

// Hands the file, from its start, to `send(bytes, count)` piece by piece and reports the progress.
// A file whose length is not the one that the transaction promised is a failure.
[[nodiscard]] bool KelHttpUploadFile(CKelFileChunkReader& reader, const CKelHttpTransaction& transaction,
                                     CKelHttpProgress* progress, const auto& send, KelResult& code, CKelString& text) {
    if (!reader.SeekToStart(code, text))
        return false;
    int64_t total = 0;
    for (;;) {
        int32_t count = 0;
        if (!reader.Read(count, code, text))
            return false;
        if (count == 0)
            break;
        total += count;
        if (!send(reader.GetBuffer(), count) || !KelHttpReportProgress(progress, KelHttpProgressKind::Sending, total,
                                                                       transaction.reportProgress, code, text))
            return false;
    }
    const int64_t promised = transaction.requestBodyLength;
    return total == promised || KelFail(code, text, KelResult::Protocol,
                                        KelFormat(L"Uploaded file %s than promised: expected %lld, actual %lld bytes",
                                                  total < promised ? L"shorter" : L"longer", promised, total));
}
