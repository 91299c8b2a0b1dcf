// Base64 and MD5.
#include "portable/text/kel-crypt.h"

// The one-shot MD5 needs no provider, and so no initialisation of the library.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <algorithm>
#include <array>

#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"

namespace {

constexpr char kStem[] = "kel-crypt";
enum Site {
    kCannotEncode = 163,
    kCannotDecode = 199,
    kLengthOverflow = 230,
    kEncodeRoomTooSmall = 274,
    kDecodeRoomTooSmall = 435,
};

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kGroupBytes = 3;
constexpr int kGroupCharacters = 4;
constexpr int kLineCharacters = 76;
constexpr int kLineBytes = kLineCharacters / kGroupCharacters * kGroupBytes;

// The value of each byte as a character of the alphabet, or -1.
constexpr std::array<int8_t, 256> kValues = [] {
    std::array<int8_t, 256> values;
    values.fill(-1);
    for (int8_t value = 0; kAlphabet[value]; ++value)
        values[kAlphabet[value]] = value;
    return values;
}();

// Encodes one to three bytes and returns the end of their characters.
char* EncodeGroup(const uint8_t* bytes, int count, bool padded, char* output) {
    uint32_t bits = 0;
    for (int i = 0; i < count; ++i)
        bits |= bytes[i] << (16 - 8 * i);
    for (int i = 0; i <= count; ++i)
        *output++ = kAlphabet[bits >> (18 - 6 * i) & 0x3F];
    return std::fill_n(output, padded ? kGroupBytes - count : 0, '=');
}

// Reads up to four characters of the alphabet, skipping all others, and returns how many bytes they make.
int DecodeGroup(const char*& next, const char* end, uint8_t (&bytes)[kGroupBytes]) {
    uint32_t bits = 0;
    int characters = 0;
    while (next < end && characters < kGroupCharacters) {
        const int value = kValues[static_cast<uint8_t>(*next++)];
        if (value >= 0)
            bits |= value << (18 - 6 * characters++);
    }
    for (int i = 0; i < kGroupBytes; ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (16 - 8 * i));
    return characters * 6 / 8;
}

}  // namespace

int KelBase64EncodedLength(int count, int flags) {
    if (count < 0 || count > INT32_MAX / kGroupCharacters) {
        KelReportAtlThrow(E_FAIL, kStem, kLengthOverflow);
        return -1;
    }
    const int padding = flags & kKelBase64NoPadding ? 0 : count % kGroupBytes;
    const int characters = count * kGroupCharacters / kGroupBytes + padding;
    const int rounded = (characters + kGroupCharacters - 1) / kGroupCharacters * kGroupCharacters;
    return flags & kKelBase64NoLineBreaks ? rounded : rounded + 2 * (characters / kLineCharacters + 1);
}

bool KelBase64EncodeBuffer(char* output, const void* bytes, int count, int* size, int flags) {
    if (!output || !bytes || !size)
        return false;
    const int needed = KelBase64EncodedLength(count, flags);
    if (needed < 0 || !KelRequire(*size >= needed, kStem, kEncodeRoomTooSmall))
        return false;

    char* next = output;
    for (int done = 0; done < count; done += kGroupBytes) {
        if (!(flags & kKelBase64NoLineBreaks) && done > 0 && done % kLineBytes == 0)
            next = std::copy_n("\r\n", 2, next);
        next = EncodeGroup(static_cast<const uint8_t*>(bytes) + done, std::min(count - done, kGroupBytes),
                           !(flags & kKelBase64NoPadding), next);
    }
    *size = next - output;
    return true;
}

bool KelBase64DecodeBuffer(const char* text, int length, void* output, int* size) {
    if (!text || !size)
        return false;
    const char* end = text + std::max(length, 0);
    int total = 0;
    while (text < end && *text) {
        uint8_t group[kGroupBytes];
        const int count = DecodeGroup(text, end, group);
        if (output && total + count <= *size)
            std::copy_n(group, count, static_cast<uint8_t*>(output) + total);
        total += count;
    }
    const int capacity = std::exchange(*size, total);
    return output && KelRequire(total <= capacity, kStem, kDecodeRoomTooSmall);
}

CKelStringA KelBase64Encode(const void* bytes, int count) {
    if (count == 0)
        return {};
    CKelStringA text;
    int size = KelBase64EncodedLength(count, 0);
    const bool encoded =
        size >= 0 && KelBase64EncodeBuffer(text.GetBuffer(size + 1), bytes, count, &size, kKelBase64NoLineBreaks);
    if (!KelRequire(encoded, kStem, kCannotEncode))
        return "--cannot encode base64--";
    text.ReleaseBuffer(size);
    return text;
}

CKelStringA KelBase64EncodeString(const CKelStringA& bytes) {
    return KelBase64Encode(bytes.GetString(), bytes.GetLength());
}

CKelStringA KelBase64Decode(const CKelStringA& text) {
    int size = 0;
    KelBase64DecodeBuffer(text, text.GetLength(), nullptr, &size);
    CKelStringA bytes;
    if (!KelRequire(KelBase64DecodeBuffer(text, text.GetLength(), bytes.GetBuffer(size + 2), &size), kStem,
                    kCannotDecode))
        return {};
    bytes.ReleaseBuffer(size);
    return bytes;
}

bool KelMd5(const void* bytes, int count, uint8_t digest[kKelMd5Size], CKelString* error) {
    uint8_t computed[kKelMd5Size];
    const bool readable = count == 0 || (count > 0 && bytes);
    if (!readable || !digest || MD5(static_cast<const uint8_t*>(bytes), count, computed) != computed) {
        if (error)
            *error = L"cannot compute hash";
        return false;
    }
    std::copy_n(computed, kKelMd5Size, digest);
    return true;
}

CKelStringA KelMd5Hex(const void* bytes, int count) {
    uint8_t digest[kKelMd5Size];
    CKelStringA text;
    if (KelMd5(bytes, count, digest, nullptr))
        KelHexEncode(digest, kKelMd5Size, text);
    return text;
}

CKelString KelMd5HexW(const void* bytes, int count) {
    return CKelString(KelMd5Hex(bytes, count));
}

CKelStringA KelMd5HexString(const CKelStringA& bytes) {
    return KelMd5Hex(bytes.GetString(), bytes.GetLength());
}
