// Buffer-to-buffer conversions between UTF-16 and UTF-8.
#include "portable/text/kel-utf.h"

#include <cstdint>
#include <string>

#include "portable/trace/kel-assert.h"

namespace {

constexpr char kStem[] = "kel-utf";
enum Site { kUtf8Overrun = 555, kUtf16Overrun = 935, kWcharOverrun = 1149 };

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kLastLowSurrogate = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;

// One step of decoding. A bad sequence carries U+FFFD and the input that this replaces.
struct Decoded {
    char32_t codePoint;
    int length;
    KelUtfEnd kind = KelUtfEnd::Complete;
};

bool IsLowSurrogate(char32_t unit) {
    return unit >= kFirstLowSurrogate && unit <= kLastLowSurrogate;
}

Decoded Decode(const wchar_t* source, int available) {
    const char32_t unit = source[0];
    if (unit < kFirstHighSurrogate || unit > kLastLowSurrogate)
        return {unit, 1};
    if (IsLowSurrogate(unit))
        return {kReplacement, 1, KelUtfEnd::Invalid};
    if (available < 2)
        return {kReplacement, 1, KelUtfEnd::CutOff};
    if (!IsLowSurrogate(source[1]))
        return {kReplacement, 1, KelUtfEnd::Invalid};
    return {kFirstSupplementary + ((unit - kFirstHighSurrogate) << 10) + (source[1] - kFirstLowSurrogate), 2};
}

// Four lead bytes narrow the range of the next byte: this rules out overlong forms, surrogates and all above U+10FFFF.
bool MayFollow(uint8_t lead, int index, uint8_t byte) {
    const bool second = index == 1;
    const uint8_t lowest = second && lead == 0xE0 ? 0xA0 : second && lead == 0xF0 ? 0x90 : 0x80;
    const uint8_t highest = second && lead == 0xED ? 0x9F : second && lead == 0xF4 ? 0x8F : 0xBF;
    return byte >= lowest && byte <= highest;
}

Decoded Decode(const char* source, int available) {
    const uint8_t lead = source[0];
    if (lead < 0x80)
        return {lead, 1};
    if (lead < 0xC2 || lead > 0xF4)
        return {kReplacement, 1, KelUtfEnd::Invalid};
    const int length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length > available)
        return {kReplacement, 1, KelUtfEnd::CutOff};

    char32_t codePoint = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (!MayFollow(lead, i, source[i]))
            return {kReplacement, i, KelUtfEnd::Invalid};
        codePoint = codePoint << 6 | (source[i] & 0x3F);
    }
    return {codePoint, length};
}

template <class Char>
int EncodedLength(char32_t codePoint) {
    if constexpr (sizeof(Char) == 1)
        return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < kFirstSupplementary ? 3 : 4;
    else
        return codePoint < kFirstSupplementary ? 1 : 2;
}

void Encode(char32_t codePoint, int length, char* destination) {
    constexpr uint8_t kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
    for (int i = length - 1; i > 0; --i, codePoint >>= 6)
        destination[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
    destination[0] = static_cast<char>(kLeadBits[length - 1] | codePoint);
}

void Encode(char32_t codePoint, int length, wchar_t* destination) {
    if (length == 1) {
        destination[0] = static_cast<wchar_t>(codePoint);
        return;
    }
    destination[0] = static_cast<wchar_t>(kFirstHighSurrogate + ((codePoint - kFirstSupplementary) >> 10));
    destination[1] = static_cast<wchar_t>(kFirstLowSurrogate + (codePoint & 0x3FF));
}

struct Progress {
    int read = 0;
    int written = 0;
    KelUtfEnd kind = KelUtfEnd::Complete;
};

template <class From, class To>
Progress Transcode(const From* source, int length, To* destination, int room, bool strict) {
    Progress at;
    while (at.read < length && source[at.read]) {
        const Decoded decoded = Decode(source + at.read, length - at.read);
        if (strict && decoded.kind != KelUtfEnd::Complete)
            return {at.read, at.written, decoded.kind};
        const int needed = EncodedLength<To>(decoded.codePoint);
        if (destination && needed >= room - at.written)
            return {at.read, at.written, KelUtfEnd::OutputFull};
        if (destination)
            Encode(decoded.codePoint, needed, destination + at.written);
        at.read += decoded.length;
        at.written += needed;
    }
    return at;
}

template <class From, class To>
int Convert(const From* source, int length, To* destination, int room, KelUtfEnd* kind, int* position, Site site) {
    if (!source)
        length = 0;
    else if (length < 0)
        length = static_cast<int>(std::char_traits<From>::length(source));
    if (room < 1)
        destination = nullptr;

    const Progress end = Transcode(source, length, destination, room, position != nullptr);
    if (destination && KelRequire(end.written < room, kStem, site))
        destination[end.written] = 0;
    if (kind)
        *kind = end.kind;
    if (position) {
        constexpr bool kLocatesCutOff = !std::is_same_v<From, To>;
        const bool located = end.kind == KelUtfEnd::Invalid || (kLocatesCutOff && end.kind == KelUtfEnd::CutOff);
        *position = located ? end.read : -1;
    }
    return end.written;
}

}  // namespace

int KelUtf16ToUtf8(const wchar_t* source, int length, char* destination, int room, KelUtfEnd* kind, int* position) {
    return Convert(source, length, destination, room, kind, position, kUtf8Overrun);
}

int KelUtf8ToUtf16(const char* source, int length, wchar_t* destination, int room, KelUtfEnd* kind, int* position) {
    return Convert(source, length, destination, room, kind, position, kUtf16Overrun);
}

int KelUtf16ToWchar(const wchar_t* source, int length, wchar_t* destination, int room, KelUtfEnd* kind, int* position) {
    return Convert(source, length, destination, room, kind, position, kWcharOverrun);
}
