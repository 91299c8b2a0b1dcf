// How a library operation fails: it returns false, with a code and a text. On success it touches neither.
#pragma once

#include <cstdint>

#include "portable/text/kel-string.h"

enum class KelResult : int32_t {
    Ok = 0,
    ProxyAuth = 1,
    Security = 2,  // certificate, SSL or authentication
    Io = 3,        // input/output, device, connection or time-out
    ConnectionClosed = 4,
    BadInput = 5,
    AccessDenied = 6,
    Protocol = 7,
    DiskFull = 8,  // or out of system resources
    OutOfMemory = 9,
    Stopped = 10,
};

// Sets the code and the text and returns false. `reason` may be built from `text`.
inline bool KelFail(KelResult& code, CKelString& text, KelResult kind, const CKelString& reason) {
    code = kind;
    text = reason;
    return false;
}

// The same for operations that have no code.
inline bool KelFail(CKelString& text, const CKelString& reason) {
    text = reason;
    return false;
}

// Puts the caller's context in front of an inner failure's text and returns false.
inline bool KelFailIn(const wchar_t* context, CKelString& text) {
    return KelFail(text, context + text);
}
