// The JSON reader: a recursive descent that looks one unit ahead.
#include "portable/json/kel-json-reader.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

#include "portable/base/kel-result.h"
#include "portable/file/kel-text-reader.h"
#include "portable/json/kel-json-syntax.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"

namespace {

enum Site {
    kStringReadTwice = 1482,
    kNumberReadTwice = 1704,
    kNotAtObject = 1921,
    kNotAtArguments = 2169,
    kNotAtArray = 2171,
};

constexpr int kMaxHexDigits = 4;
constexpr int kMaxFractionDigits = 14;
constexpr int64_t kHugeExponent = INT32_MAX;

bool Fail(const CKelTextReader& reader, const wchar_t* message, CKelString& text) {
    return KelFail(text, KelJsonFormatError(reader, message));
}

bool IsQuote(wchar_t unit) {
    return unit == L'"' || unit == L'\'';
}

bool StartsString(wchar_t unit) {
    return IsQuote(unit) || unit == L'_' || KelIsAlpha(unit);
}

bool Peek(CKelTextReader& reader, wchar_t& unit, CKelString& text) {
    if (!reader.ReadChar(unit, text))
        return false;
    reader.UngetChar();
    return true;
}

bool ReadPastBlanks(CKelTextReader& reader, wchar_t& unit, CKelString& text) {
    while (reader.ReadChar(unit, text)) {
        if (unit != L' ' && unit != L'\t' && unit != L'\n' && unit != L'\r')
            return true;
    }
    return false;
}

// Gathers units on the stack, so that a short text costs one allocation and a long one grows by doubling. Growing by
// less would copy the whole text again at each step, so the text is given up when the doubled room cannot be had.
template <class Char>
class CTextBuilder {
public:
    CTextBuilder(CKelStringT<Char>& target, CKelString& text) : m_target(target), m_text(text) {}

    // False, with the text for exhausted memory, when the unit cannot be kept.
    [[nodiscard]] bool Add(Char unit) {
        if (m_count == std::ssize(m_units) && !Spill())
            return false;
        m_units[m_count++] = unit;
        return true;
    }

    [[nodiscard]] bool Finish() { return Flush(); }

private:
    bool Spill() {
        const int needed = m_target.GetLength() + m_count;
        const int64_t doubled = int64_t{needed} + m_target.GetLength();
        if (needed > m_target.GetCapacity())
            m_target.Preallocate(static_cast<int>(std::min<int64_t>(doubled, INT_MAX)));
        return needed <= m_target.GetCapacity() ? Flush() : KelFailForMemory(m_text);
    }

    bool Flush() {
        const int kept = m_target.GetLength();
        m_target.Append(m_units, m_count);
        return m_target.GetLength() - kept == std::exchange(m_count, 0) || KelFailForMemory(m_text);
    }

    CKelStringT<Char>& m_target;
    CKelString& m_text;
    int m_count = 0;
    Char m_units[128];
};

bool ReadIdentifier(CKelTextReader& reader, wchar_t unit, CTextBuilder<wchar_t>& builder, CKelString& text) {
    while (unit == L'_' || KelIsAlnum(unit)) {
        if (!builder.Add(unit) || !reader.ReadChar(unit, text))
            return false;
    }
    reader.UngetChar();
    return true;
}

bool ReadHexCode(CKelTextReader& reader, wchar_t& code, CKelString& text) {
    code = 0;
    for (int count = 0; count < kMaxHexDigits; ++count) {
        wchar_t unit;
        if (!reader.ReadChar(unit, text))
            return false;
        const int digit = KelDigitValue(unit);
        if (digit >= 16) {
            reader.UngetChar();
            return count > 0 || Fail(reader, L"wrong format: expected hex char code", text);
        }
        code = static_cast<wchar_t>(code * 16 + digit);
    }
    return true;
}

bool ReadLowSurrogate(CKelTextReader& reader, wchar_t& unit, CKelString& text) {
    if (!reader.ReadChar(unit, text))
        return false;
    if (unit != L'\\')
        return Fail(reader, L"wrong format: expecting '\\'", text);
    if (!KelJsonParseEscape(reader, unit, text))
        return false;
    return IS_LOW_SURROGATE(unit) || Fail(reader, L"wrong format: expecting second part of UTF16 surrogate pair", text);
}

bool ReadEscaped(CKelTextReader& reader, CTextBuilder<wchar_t>& builder, CKelString& text) {
    wchar_t unit;
    if (!KelJsonParseEscape(reader, unit, text))
        return false;
    if (IS_HIGH_SURROGATE(unit) && (!builder.Add(unit) || !ReadLowSurrogate(reader, unit, text)))
        return false;
    return builder.Add(unit);
}

bool ReadQuoted(CKelTextReader& reader, wchar_t quote, CTextBuilder<wchar_t>& builder, CKelString& text) {
    for (wchar_t unit; reader.ReadChar(unit, text);) {
        if (unit == quote)
            return true;
        const bool kept = unit == L'\\' ? ReadEscaped(reader, builder, text) : builder.Add(unit);
        if (!kept)
            return false;
    }
    return false;
}

// Splits a number into its parts. It always holds the unit after what it has taken, so the input must go on.
class CNumberScanner {
public:
    CNumberScanner(CKelTextReader& reader, CKelString& text) : m_reader(reader), m_text(text) {}

    [[nodiscard]] bool Scan() {
        if (!Advance() || !TakeSign(m_negative) || !TakeDigits(m_whole) || !TakeFraction() || !TakeExponent())
            return false;
        m_reader.UngetChar();
        return IsDouble() || RequireDigits(m_whole, L"wrong format: expected number");
    }

    bool IsDouble() const { return !m_fraction.IsEmpty() || !m_exponent.IsEmpty(); }

    // Wraps in 64 bits.
    int64_t ToInteger() const {
        uint64_t value = 0;
        for (const char digit : m_whole.GetView())
            value = value * 10 + (digit - '0');
        return static_cast<int64_t>(m_negative ? 0 - value : value);
    }

    double ToDouble() const {
        int64_t exponent = 0;
        for (const char digit : m_exponent.GetView())
            exponent = std::min(exponent * 10 + (digit - '0'), kHugeExponent);
        // The point moves into the exponent, since strtod expects that of the host's locale.
        const CKelStringA fraction = m_fraction.Left(kMaxFractionDigits);
        const int64_t scale = (m_negativeExponent ? -exponent : exponent) - fraction.GetLength();
        const double value = std::strtod('0' + m_whole + fraction + KelFormat("e%I64d", scale), nullptr);
        return m_negative ? -value : value;
    }

private:
    bool Advance() { return m_reader.ReadChar(m_unit, m_text); }

    bool TakeSign(bool& negative) {
        negative = m_unit == L'-';
        return (!negative && m_unit != L'+') || Advance();
    }

    bool TakeDigits(CKelStringA& digits) {
        CTextBuilder builder(digits, m_text);
        while (m_unit >= L'0' && m_unit <= L'9') {
            if (!builder.Add(static_cast<char>(m_unit)) || !Advance())
                return false;
        }
        return builder.Finish();
    }

    bool TakeFraction() {
        if (m_unit != L'.')
            return true;
        return Advance() && TakeDigits(m_fraction) &&
               RequireDigits(m_fraction, L"wrong format: expected fraction part of a floating point number");
    }

    bool TakeExponent() {
        if (m_unit != L'e' && m_unit != L'E')
            return true;
        return Advance() && TakeSign(m_negativeExponent) && TakeDigits(m_exponent) &&
               RequireDigits(m_exponent, L"wrong format: expected exponent");
    }

    bool RequireDigits(const CKelStringA& digits, const wchar_t* message) {
        return !digits.IsEmpty() || Fail(m_reader, message, m_text);
    }

    CKelTextReader& m_reader;
    CKelString& m_text;
    wchar_t m_unit = 0;
    bool m_negative = false;
    bool m_negativeExponent = false;
    CKelStringA m_whole;
    CKelStringA m_fraction;
    CKelStringA m_exponent;
};

// Reads a container's opening bracket. The limit keeps reading, writing and deleting within the stack.
bool Open(CKelTextReader& reader, wchar_t bracket, Site site, int32_t depth, CKelString& text) {
    wchar_t unit;
    if (!reader.ReadChar(unit, text) || !KelRequire(unit == bracket, detail::kJsonStem, site))
        return false;
    return depth < kKelJsonMaxDepth || Fail(reader, L"wrong format: nesting too deep", text);
}

// Null when `unit` starts no value.
CKelJsonValue* NewValueFor(wchar_t unit) {
    if (unit == L'[')
        return new CKelJsonArray;
    if (unit == L'{')
        return new CKelJsonObject;
    if (StartsString(unit))
        return new CKelJsonString;
    if (unit == L'+' || unit == L'-' || KelIsDigit(unit))
        return new CKelJsonNumber;
    return nullptr;
}

bool IsWordNew(const CKelJsonValue& value) {
    return value.GetKind() == KelJsonKind::String && !value.IsQuoted() &&
           static_cast<const CKelJsonString&>(value).GetText() == L"new";
}

// The word stays an identifier unless a name follows.
bool ReadAfterNew(CKelTextReader& reader, int32_t depth, CKelJsonPtr& value, CKelString& text) {
    wchar_t unit;
    if (!KelJsonSkipBlanks(reader, text) || !Peek(reader, unit, text))
        return false;
    if (!StartsString(unit))
        return true;
    value.Attach(new CKelJsonConstructor);
    return value->Parse(reader, depth, text);
}

bool ReadValue(CKelTextReader& reader, int32_t depth, CKelJsonPtr& result, CKelString& text) {
    wchar_t unit;
    if (!reader.ReadChar(unit, text))
        return false;
    const bool parenthesized = unit == L'(';
    if (parenthesized && !reader.ReadChar(unit, text))
        return false;
    reader.UngetChar();

    CKelJsonPtr value(NewValueFor(unit));
    if (!value)
        return Fail(reader, L"wrong format: expected value", text);
    if (!value->Parse(reader, depth, text) || (IsWordNew(*value) && !ReadAfterNew(reader, depth, value, text)))
        return false;
    if (parenthesized) {
        value->SetParenthesized();
        if (!reader.ReadChar(unit, text) || unit != L')')
            return false;
    }
    result = std::move(value);
    return true;
}

}  // namespace

bool CKelJsonString::Parse(CKelTextReader& reader, int32_t, CKelString& text) {
    wchar_t first;
    if (!KelRequire(IsNull(), detail::kJsonStem, kStringReadTwice) || !reader.ReadChar(first, text))
        return false;
    m_kind = KelJsonKind::String;
    m_quoted = IsQuote(first);
    CTextBuilder builder(m_text, text);
    if (m_quoted) {
        m_quote = first;
        return ReadQuoted(reader, first, builder, text) && builder.Finish();
    }
    if (!ReadIdentifier(reader, first, builder, text) || !builder.Finish())
        return false;
    m_keyword = m_text == L"true" || m_text == L"false" || m_text == L"null";
    return true;
}

bool CKelJsonNumber::Parse(CKelTextReader& reader, int32_t, CKelString& text) {
    CNumberScanner scanner(reader, text);
    if (!KelRequire(IsNull(), detail::kJsonStem, kNumberReadTwice) || !scanner.Scan())
        return false;
    m_kind = KelJsonKind::Number;
    m_isDouble = scanner.IsDouble();
    if (m_isDouble)
        m_double = scanner.ToDouble();
    else
        m_integer = scanner.ToInteger();
    return true;
}

bool CKelJsonArray::Parse(CKelTextReader& reader, int32_t depth, CKelString& text) {
    const wchar_t closing = m_isArgumentList ? L')' : L']';
    if (!Open(reader, m_isArgumentList ? L'(' : L'[', m_isArgumentList ? kNotAtArguments : kNotAtArray, depth, text))
        return false;
    bool afterValue = false;
    for (wchar_t unit; ReadPastBlanks(reader, unit, text); afterValue = unit != L',') {
        if (unit == closing)
            return true;
        CKelJsonPtr item;
        if (unit != L',') {
            reader.UngetChar();
            if (!ReadValue(reader, depth + 1, item, text))
                return false;
        } else if (!afterValue) {
            item.Attach(new CKelJsonValue);
        }
        if (item && !m_items.AddTail(std::move(item)))
            return KelFailForMemory(text);
    }
    return false;
}

bool CKelJsonPair::Parse(CKelTextReader& reader, int32_t depth, CKelString& text) {
    wchar_t unit;
    if (!m_name.Parse(reader, depth, text) || !ReadPastBlanks(reader, unit, text))
        return false;
    if (unit != L':')
        return Fail(reader, L"wrong format: expected ':'", text);
    return KelJsonSkipBlanks(reader, text) && ReadValue(reader, depth, m_value, text);
}

bool CKelJsonObject::Parse(CKelTextReader& reader, int32_t depth, CKelString& text) {
    if (!Open(reader, L'{', kNotAtObject, depth, text))
        return false;
    for (wchar_t unit; ReadPastBlanks(reader, unit, text);) {
        if (unit == L'}')
            return true;
        if (unit == L',')
            continue;
        reader.UngetChar();
        if (!StartsString(unit))
            return Fail(reader, L"wrong format: expected property name", text);
        CKelAutoPtr<CKelJsonPair> member(new CKelJsonPair);
        if (!member->Parse(reader, depth + 1, text))
            return false;
        if (!m_members.AddTail(std::move(member)))
            return KelFailForMemory(text);
    }
    return false;
}

bool CKelJsonConstructor::Parse(CKelTextReader& reader, int32_t depth, CKelString& text) {
    wchar_t unit;
    if (!Peek(reader, unit, text))
        return false;
    if (!StartsString(unit))
        return Fail(reader, L"wrong format: expected object name", text);
    if (!m_name.Parse(reader, depth, text) || !KelJsonSkipBlanks(reader, text) || !Peek(reader, unit, text))
        return false;
    if (unit != L'(')
        return Fail(reader, L"wrong format: expected '('", text);
    return m_arguments.Parse(reader, depth, text);
}

bool KelJsonParse(const CKelString& json, CKelJsonPtr& root, CKelString& text) {
    const CKelString lines = json + L'\n';
    if (lines.IsEmpty())
        return KelFailForMemory(text);
    CKelMemoryStream stream;
    stream.SetData(lines.GetString(), lines.GetLength() * static_cast<int32_t>(sizeof(wchar_t)));
    CKelTextReader reader(stream, KelTextMode::WideMemory);
    return KelJsonParseDocument(reader, root, text);
}

bool KelJsonParseDocument(CKelTextReader& reader, CKelJsonPtr& root, CKelString& text) {
    if (KelJsonSkipBlanks(reader, text))
        return KelJsonParseValue(reader, root, text);
    return !reader.HasFailed() && KelFail(text, L"empty");
}

bool KelJsonParseValue(CKelTextReader& reader, CKelJsonPtr& value, CKelString& text) {
    return ReadValue(reader, 0, value, text);
}

bool KelJsonParseEscape(CKelTextReader& reader, wchar_t& unit, CKelString& text) {
    wchar_t letter;
    if (!reader.ReadChar(letter, text))
        return false;
    if (letter == L'u' || letter == L'U')
        return ReadHexCode(reader, unit, text);
    const auto* escape = std::ranges::find(detail::kJsonEscapes, letter, &detail::JsonEscape::letter);
    if (escape == std::end(detail::kJsonEscapes))
        return Fail(reader, L"wrong format: wrong escape sequence", text);
    unit = escape->unit;
    return true;
}

bool KelJsonSkipBlanks(CKelTextReader& reader, CKelString& text) {
    wchar_t unit;
    if (!ReadPastBlanks(reader, unit, text))
        return false;
    reader.UngetChar();
    return true;
}

CKelString KelJsonFormatError(const CKelTextReader& reader, const wchar_t* message) {
    return KelFormat(L"%s(%d): %s", reader.GetStream().GetName().GetString(), reader.GetLine(), message);
}
