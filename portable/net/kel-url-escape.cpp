// Percent-escaping and unescaping of URL texts.
#include <algorithm>
#include <cstring>

#include "portable/net/kel-url.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"

namespace {

// Escapes URL text byte by byte and turns escapes back into characters. All escaping ends in
// KelUrlEscapeBuffer, where an Escaper builds the whole result in a string of its own before
// anything is copied to the caller's buffer. That lets path mode go back and remove segments
// already written, and lets the full length be reported even when the buffer is too small.
// Unescaping is one template for narrow and wide text, and UTF-8 is decoded only after it, on the
// finished bytes.
constexpr char kStem[] = "kel-url";
enum Site { kNotUtf8 = 132, kBadBuffers = 204, kEscapeDidNotFit = 317 };

constexpr int kHexBase = 16;
constexpr int kFilePrefixLength = 7;  // "file://"
constexpr int kEscapeRoomFactor = 6;

bool IsSlash(char byte) {
    return byte == '/' || byte == '\\';
}

template <class Char>
int HexValue(Char c) {
    // Made unsigned first, so that a char of 0x80 or more does not turn negative. Callers take a
    // result of kHexBase or more as no hex digit.
    return KelDigitValue(static_cast<std::make_unsigned_t<Char>>(c));
}

// Builds the whole result, and notes how much of it a buffer of `capacity` takes without splitting an escape.
class Escaper {
public:
    Escaper(uint32_t flags, uint32_t capacity) : m_flags(flags), m_capacity(capacity) {}

    void Run(const char* source) {
        while (*source) {
            char byte = *source++;
            // Tested before decoding, so only a literal '?' or '#' counts and not one that comes
            // out of "%3F". From there on the rest is copied without escaping, and its dots are
            // left alone.
            if (Has(kKelUrlCopyExtra) && (byte == '?' || byte == '#'))
                m_flags = kKelUrlCopyAll;
            // A text that breaks off inside an escape loses that piece: "abc%4" gives "abc".
            if (Has(kKelUrlDecodeFirst) && byte == '%' && !Decode(source, byte))
                return;
            if (Has(kKelUrlPathMode) && !Has(kKelUrlCopyAll) && !ApplyPathMode(source, byte))
                continue;
            Put(byte);
        }
    }

    const CKelStringA& Result() const { return m_result; }
    // Removing a dot segment can leave the result shorter than the length noted by the last Put,
    // hence the minimum.
    uint32_t FittingLength() const { return std::min<uint32_t>(m_fitting, m_result.GetLength()); }

private:
    bool Has(uint32_t flag) const { return (m_flags & flag) != 0; }

    // False when the text ends inside the escape. A '%' that starts no escape stays a '%'.
    static bool Decode(const char*& rest, char& byte) {
        if (!rest[0] || !rest[1])
            return false;
        if (HexValue(rest[0]) < kHexBase && HexValue(rest[1]) < kHexBase) {
            byte = static_cast<char>(HexValue(rest[0]) * kHexBase + HexValue(rest[1]));
            rest += 2;
        }
        return true;
    }

    // False when the byte is dropped.
    bool ApplyPathMode(const char*& rest, char& byte) {
        const int length = m_result.GetLength();
        if (byte == ':' && m_schemeEnd == 0) {
            m_isFile = m_result.MakeLower() == "file";
            // The index just past the colon, which Run appends next. For "http" it is 5, so "//"
            // takes 5 and 6 and the host starts at 7.
            m_schemeEnd = length + 1;
        } else if (byte == '\\') {
            if ((m_schemeEnd > 0 || Has(kKelUrlPathWithoutScheme)) && !(m_isFile && length >= kFilePrefixLength))
                byte = '/';
        } else if (byte == '.' && !Has(kKelUrlKeepDots) && length > 0 && IsSlash(m_result[length - 1])) {
            return !KelUrlSkipDotSegment(rest);
        }
        return true;
    }

    // `rest` follows the segment's first dot.
    bool KelUrlSkipDotSegment(const char*& rest) {
        if (rest[0] == '/') {
            ++rest;
            return true;
        }
        // Three dots or "..x" are an ordinary name. Only ".." before a slash or the end of the
        // text goes up a level.
        if (rest[0] != '.' || (rest[1] && !IsSlash(rest[1])))
            return false;
        int slash = m_result.GetLength() - 2;
        while (slash >= 0 && !IsSlash(m_result[slash]))
            --slash;
        if (slash < 0 || (m_schemeEnd > 0 && slash < m_schemeEnd + 2))
            return false;
        m_result.Truncate(slash + 1);
        rest += rest[1] ? 2 : 1;
        return true;
    }

    bool IsCopied(char byte) const {
        // A '%' passes through unless kKelUrlEscapePercent is set, so by default "%20" does not
        // become "%2520".
        return !KelUrlNeedsEscape(static_cast<uint8_t>(byte)) || Has(kKelUrlCopyAll) ||
               (Has(kKelUrlSpacesOnly) && byte != ' ') || (byte == '%' && !Has(kKelUrlEscapePercent));
    }

    void Put(char byte) {
        const bool copied = IsCopied(byte);
        if (copied)
            m_result += byte;
        else
            m_result.AppendFormat("%%%02X", static_cast<uint8_t>(byte));
        const uint32_t length = m_result.GetLength();
        // A copied byte may fill the buffer to the last place, but an escape must leave one free.
        // With a capacity of 5, "abcde" fits whole, while of "ab%20" only "ab" counts.
        if (copied ? length <= m_capacity : length < m_capacity)
            m_fitting = length;
    }

    uint32_t m_flags;
    const uint32_t m_capacity;
    CKelStringA m_result;
    uint32_t m_fitting = 0;
    int m_schemeEnd = 0;
    bool m_isFile = false;
};

template <class Char>
CKelStringT<Char> Unescape(const CKelStringT<Char>& text) {
    CKelStringT<Char> result;
    for (int next = 0; next < text.GetLength();) {
        const Char c = text[next++];
        // Of two '%' in a row the first is kept and the second is looked at again, so "%%41" gives
        // "%A". At the end of the text, text[next] reads the terminator, which is no hex digit.
        if (c != '%' || text[next] == '%') {
            result += c;
        } else if (HexValue(text[next]) < kHexBase) {
            int value = HexValue(text[next++]);
            // One digit is enough: "%4z" gives the character 4 and then "z".
            if (HexValue(text[next]) < kHexBase)
                value = value * kHexBase + HexValue(text[next++]);
            result += static_cast<Char>(value);
        }
    }
    return result;
}

}  // namespace

// '/' and ':' are on the list, so a whole URL keeps its separators, while '?', '#' and '%' are
// not.
bool KelUrlNeedsEscape(wchar_t unit) {
    return KelDigitValue(unit) == kKelNoDigit &&
           std::wstring_view(L"!'()*-./:_~").find(unit) == std::wstring_view::npos;
}

bool KelUrlEscapeBuffer(const char* source, char* destination, uint32_t* count, uint32_t capacity, uint32_t flags) {
    if (!source || !destination || source == destination) {
        KelReportAtlThrow(E_FAIL, kStem, kBadBuffers);
        return false;
    }
    Escaper escaper(flags, capacity);
    escaper.Run(source);
    // Without the terminator, and reported even if the result does not fit: a retry needs a
    // capacity of at least this plus one.
    const uint32_t length = escaper.Result().GetLength();
    if (count)
        *count = length;
    const bool fits = length < capacity;
    // When the result does not fit, the part copied gets no terminator.
    memcpy(destination, escaper.Result().GetString(), fits ? length + 1 : escaper.FittingLength());
    return fits;
}

CKelStringA KelUrlEscapeA(const CKelStringA& bytes) {
    CKelStringA escaped;
    if (bytes.IsEmpty())
        return escaped;
    // A byte becomes at most three characters, so six per byte always leave room for the
    // terminator too: one byte needs 4 of its 6. The product is capped because GetBuffer takes an
    // int.
    const auto room = static_cast<int>(std::min<int64_t>(int64_t{kEscapeRoomFactor} * bytes.GetLength(), INT32_MAX));
    uint32_t count = 0;
    const bool fits = KelUrlEscapeBuffer(bytes, escaped.GetBuffer(room), &count, room, kKelUrlEscapePercent);
    if (!KelExpect(fits, kStem, kEscapeDidNotFit))
        return {};
    escaped.ReleaseBuffer(static_cast<int>(count));
    return escaped;
}

CKelStringA KelUrlEscape(const CKelString& text, bool utf8) {
    // The encoding decides the escapes: as UTF-8, "é" gives the two bytes "%C3%A9".
    return KelUrlEscapeA(utf8 ? KelToUtf8(text) : CKelStringA(text));
}

CKelStringA KelUrlUnescapeA(const CKelStringA& text) {
    return Unescape(text);
}

CKelString UrlUnescape(const CKelString& text) {
    // Each escape becomes one wide character and UTF-8 is not decoded: "%C3%A9" gives two
    // characters here, but one in KelUrlUnescape.
    return Unescape(text);
}

CKelString KelUrlUnescape(const CKelStringA& text) {
    CKelString decoded;
    CKelString error;
    KelExpect(KelFromUtf8(KelUrlUnescapeA(text), decoded, error), kStem, kNotUtf8);
    return decoded;
}
