// Writes a JSON tree as indented text.
#include "portable/json/kel-json-writer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "portable/file/kel-text-writer.h"
#include "portable/json/kel-json-syntax.h"
#include "portable/json/kel-json.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"

namespace {

// Turns a tree of JSON values into text, passing one writer and one error text down through it.
// Write adds the parentheses of a value that has them and leaves the rest to the WriteBody of its
// class; containers call Write in turn for what they hold. Objects put each member on a line of
// its own, while arrays and argument lists go on along the current line. The first write that
// fails ends the run, and nothing here takes back what was written before it.
enum Site { kStringUnread = 1568, kNumberUnread = 1822, kZeroUnit = 2319 };

constexpr int kIndentWidth = 3;
constexpr int kMaxFractionDigits = 14;
// Inclusive: unit 127 itself is written as it stands, and escaping starts at 128.
constexpr wchar_t kLastAscii = 127;

void AppendEscaped(wchar_t unit, CKelString& escaped) {
    KelExpect(unit != 0, detail::kJsonStem, kZeroUnit);
    const auto* escape = std::ranges::find(detail::kJsonEscapes, unit, &detail::JsonEscape::unit);
    if (escape != std::end(detail::kJsonEscapes))
        escaped.AppendFormat(L"\\%c", escape->letter);
    else if (unit < L' ' || unit > kLastAscii || unit == L'<' || unit == L'>')
        escaped.AppendFormat(L"\\u%04X", unit);
    else
        escaped += unit;
}

bool IsWord(const CKelString& value) {
    return value.IsEmpty() || (KelIsAlpha(value[0]) && std::ranges::all_of(value.GetView(), KelIsAlnum));
}

CKelString DoubleText(double value) {
    // The runtime's text for infinity is no number; this one overflows to it again.
    if (std::isinf(value))
        return value < 0 ? L"-1.0e+999" : L"1.0e+999";
    return KelFormatDouble(value, kMaxFractionDigits);
}

bool WriteIndent(CKelTextWriter& writer, int32_t depth, CKelString& text) {
    return writer.Write(CKelString(L' ', depth * kIndentWidth), text);
}

}  // namespace

bool CKelJsonValue::Write(CKelTextWriter& writer, int32_t depth, CKelString& text) const {
    if (!m_parenthesized)
        return WriteBody(writer, depth, text);
    return writer.Write(L"(", text) && WriteBody(writer, depth, text) && writer.Write(L")", text);
}

bool CKelJsonString::WriteBody(CKelTextWriter& writer, int32_t, CKelString& text) const {
    if (!KelRequire(!IsNull(), detail::kJsonStem, kStringUnread))
        return false;
    CKelString escaped;
    bool needsQuotes = false;
    KelJsonEscapeString(escaped, m_text, needsQuotes);
    if (m_quote == L'\'')
        escaped.Replace(L"'", L"\\u0027");  // it has no escape letter
    // An identifier or keyword stays bare only while it is a plain word; a text such as a-b gets
    // quotes even if it was not marked as quoted.
    return writer.Write(m_quoted || needsQuotes ? m_quote + escaped + m_quote : escaped, text);
}

bool CKelJsonNumber::WriteBody(CKelTextWriter& writer, int32_t, CKelString& text) const {
    return KelRequire(!IsNull(), detail::kJsonStem, kNumberUnread) &&
           writer.Write(m_isDouble ? DoubleText(m_double) : KelFormat(L"%I64d", m_integer), text);
}

// The depth is passed on unchanged because items start no line; the members of an object in an
// array are indented from the line that the array stands on.
bool CKelJsonArray::WriteBody(CKelTextWriter& writer, int32_t depth, CKelString& text) const {
    if (!writer.Write(m_isArgumentList ? L"( " : L"[ ", text))
        return false;
    // Counts gaps as well: a gap writes nothing but keeps its separator, so 1, gap, 3 comes out as
    // "[ 1, , 3 ]".
    int32_t remaining = m_items.GetCount();
    for (const CKelJsonPtr& item : m_items) {
        if ((item && !item->Write(writer, depth, text)) || (--remaining > 0 && !writer.Write(L", ", text)))
            return false;
    }
    return writer.Write(m_isArgumentList ? L" )" : L" ]", text);
}

bool CKelJsonPair::Write(CKelTextWriter& writer, int32_t depth, CKelString& text) const {
    return m_name.Write(writer, depth, text) && writer.Write(L": ", text) &&
           (!m_value || m_value->Write(writer, depth, text));
}

// The closing brace ends no line, so that a comma, a bracket or a parenthesis of the enclosing
// value can follow it. At depth 1 the members stand behind 6 blanks and the brace behind 3.
bool CKelJsonObject::WriteBody(CKelTextWriter& writer, int32_t depth, CKelString& text) const {
    if (!writer.WriteLine(L"{", text))
        return false;
    int32_t remaining = m_members.GetCount();
    for (const auto& member : m_members) {
        if (!WriteIndent(writer, depth + 1, text) || !member->Write(writer, depth + 1, text) ||
            !writer.WriteLine(--remaining > 0 ? L"," : L"", text))
            return false;
    }
    return WriteIndent(writer, depth, text) && writer.Write(L"}", text);
}

// The argument list brings its own parentheses, giving for example new Date( 5 ).
bool CKelJsonConstructor::WriteBody(CKelTextWriter& writer, int32_t depth, CKelString& text) const {
    return writer.Write(L"new ", text) && m_name.Write(writer, depth, text) && m_arguments.Write(writer, depth, text);
}

void KelJsonEscapeString(CKelString& escaped, const CKelString& value, bool& needsQuotes) {
    // Collected apart and assigned last, since `value` may be the same string and is still read
    // for the length and the word test.
    CKelString result;
    result.Preallocate(value.GetLength());
    for (const wchar_t unit : value.GetView())
        AppendEscaped(unit, result);
    // An escape is always longer than the unit it replaces, so equal lengths mean that nothing was
    // escaped. "a/b" grows from 3 to 4 units; "a b" keeps its 3 but is no word, so both need
    // quotes.
    needsQuotes = result.GetLength() != value.GetLength() || !IsWord(value);
    escaped = result;
}
