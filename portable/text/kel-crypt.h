// Base64 and MD5.
#pragma once

#include <cstdint>

#include "portable/text/kel-string.h"

// Without kKelBase64NoLineBreaks, CR LF separates lines of 76 characters.
constexpr int kKelBase64NoPadding = 1;
constexpr int kKelBase64NoLineBreaks = 2;

// The capacity that encoding needs, which may exceed the text's length; -1, after a report, when it overflows.
int KelBase64EncodedLength(int count, int flags);

// `size` is the capacity on entry and the number of characters or bytes on return. Nothing is terminated.
// Too small a capacity is a fatal assertion.
[[nodiscard]] bool KelBase64EncodeBuffer(char* output, const void* bytes, int count, int* size, int flags);
// Skips whatever is not of the alphabet. A null `output` measures: `size` is set, and the result is false.
bool KelBase64DecodeBuffer(const char* text, int length, void* output, int* size);

CKelStringA KelBase64Encode(const void* bytes, int count);  // padded, on one line
CKelStringA KelBase64EncodeString(const CKelStringA& bytes);
CKelStringA KelBase64Decode(const CKelStringA& text);

constexpr int kKelMd5Size = 16;

// `error` may be null.
[[nodiscard]] bool KelMd5(const void* bytes, int count, uint8_t digest[kKelMd5Size], CKelString* error);
// 32 lower-case hexadecimal digits; empty on failure.
CKelStringA KelMd5Hex(const void* bytes, int count);
CKelString KelMd5HexW(const void* bytes, int count);
CKelStringA KelMd5HexString(const CKelStringA& bytes);
