// Reading text: first the bytes of one line are gathered, then they are decoded.
#include "portable/file/kel-text-reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "portable/base/kel-result.h"
#include "portable/collections/kel-array.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"

namespace {

constexpr char kStem[] = "kel-file";
enum Site { kUngetWithoutLine = 5519, kUngetAtLineStart = 5520 };

constexpr int32_t kFirstLineRoom = 2048;
constexpr size_t kLongestMark = 3;

constexpr struct {
    std::string_view bytes;
    KelTextMode mode;
} kMarks[] = {
    {"\xFF\xFE", KelTextMode::Utf16Bom},
    {"\xFE\xFF", KelTextMode::Utf16Big},
    {"\xEF\xBB\xBF", KelTextMode::Utf8},
};

bool IsCodePage(KelTextMode mode) {
    return mode == KelTextMode::Ansi || mode == KelTextMode::Utf8;
}

// The offset of the first LF among the whole units of `bytes`, or npos.
size_t FindLf(std::string_view bytes, size_t unitSize, KelTextMode mode) {
    if (unitSize == 1)
        return bytes.find('\n');
    const uint16_t lf = mode == KelTextMode::Utf16Big ? 0x0A00 : 0x000A;
    for (size_t offset = 0; offset + 1 < bytes.size(); offset += 2) {
        uint16_t unit;
        std::memcpy(&unit, bytes.data() + offset, sizeof unit);
        if (unit == lf)
            return offset;
    }
    return std::string_view::npos;
}

void CopyUnits(std::string_view bytes, size_t unitSize, KelTextMode mode, wchar_t* units) {
    if (unitSize == 1) {
        std::ranges::transform(bytes, units, [](char byte) { return static_cast<uint8_t>(byte); });
        return;
    }
    std::memcpy(units, bytes.data(), bytes.size());
    if (mode == KelTextMode::Utf16Big)
        std::transform(units, units + bytes.size() / 2, units, [](wchar_t unit) { return __builtin_bswap16(unit); });
}

// Unlike TrimRight it looks at the end only, whatever the length and past any zero units.
void RemoveTrailing(CKelString& line, wchar_t unit) {
    if (line.GetView().ends_with(unit))
        line.Truncate(static_cast<int32_t>(line.GetView().find_last_not_of(unit) + 1));
}

// A file stream learns of its end only from a read that comes up short.
bool IsAtEnd(CKelStream& stream) {
    if (stream.IsEof())
        return true;
    const int64_t position = stream.Tell();
    return position >= 0 && position == stream.GetSize();
}

}  // namespace

// The whole units of one line without its LF, either where the stream keeps them or gathered one by one.
class CKelTextReader::CRawLine {
public:
    enum class End { NotYet, Lf, Stream, ShortRead, HalfUnit };

    bool Append(std::string_view unit) {
        const int32_t length = static_cast<int32_t>(bytes.size());
        const bool full = length + static_cast<int32_t>(unit.size()) > m_room.GetCount();
        if (full && (length > INT32_MAX / 2 || !m_room.SetCount(std::max(kFirstLineRoom, 2 * length))))
            return false;
        std::ranges::copy(unit, m_room.GetData() + length);
        bytes = {m_room.GetData(), length + unit.size()};
        return true;
    }

    std::string_view bytes = "";
    End end = End::NotYet;

private:
    CKelArray<char> m_room;
};

bool CKelTextReader::ReadLine(CKelString& line, CKelString& text) {
    if (m_next == m_pending.GetLength())
        return ReadStreamLine(line, text);
    TakePending(line);
    return true;
}

void CKelTextReader::UngetChar() {
    if (KelRequire(!m_pending.IsEmpty(), kStem, kUngetWithoutLine) && KelRequire(m_next > 0, kStem, kUngetAtLineStart))
        --m_next;
}

bool CKelTextReader::FillPending(CKelString& text) {
    m_next = 0;
    if (!ReadStreamLine(m_pending, text))
        m_pending.Empty();
    else if (!IsAtEnd(m_stream))
        m_pending.AppendChar(L'\n');
    return !m_pending.IsEmpty();
}

void CKelTextReader::TakePending(CKelString& line) {
    line = m_pending.Mid(m_next);
    RemoveTrailing(line, L'\n');
    // A line that ended with LF was counted when it came from the stream.
    if (!m_endedWithLf)
        ++m_lineCount;
    m_pending.Empty();
    m_next = 0;
}

bool CKelTextReader::ReadStreamLine(CKelString& line, CKelString& text) {
    using End = CRawLine::End;
    CRawLine raw;
    m_failed = (m_mode == KelTextMode::Detect && !DetectMode(raw, text)) || !ReadRawLine(raw, text);
    m_endedWithLf = raw.end == End::Lf;
    if (m_failed)
        return false;
    if (m_endedWithLf) {
        ++m_lineCount;
    } else if (raw.bytes.empty()) {
        m_failed = raw.end == End::HalfUnit;
        if (raw.end != End::Stream && !IsCodePage(m_mode))
            text = L"premature end of file";
        return false;
    }
    m_failed = !Decode(raw, line, text);
    return !m_failed;
}

// Bytes that turn out to be no mark stay in `raw` as the start of the first line.
bool CKelTextReader::DetectMode(CRawLine& raw, CKelString& text) {
    m_mode = KelTextMode::Bytes;
    while (raw.end == CRawLine::End::NotYet && raw.bytes.size() < kLongestMark) {
        if (!ReadUnit(raw, text))
            return false;
        for (const auto& mark : kMarks) {
            if (raw.bytes == mark.bytes) {
                m_mode = mark.mode;
                raw.bytes = "";
                return true;
            }
        }
    }
    return true;
}

bool CKelTextReader::ReadRawLine(CRawLine& raw, CKelString& text) {
    if (raw.end == CRawLine::End::NotYet && raw.bytes.empty() && !m_stream.Peek().empty())
        return ReadLineInPlace(raw, text);
    while (raw.end == CRawLine::End::NotYet) {
        if (!ReadUnit(raw, text))
            return false;
    }
    return true;
}

bool CKelTextReader::ReadLineInPlace(CRawLine& raw, CKelString& text) {
    const std::span<const uint8_t> ahead = m_stream.Peek();
    const std::string_view rest(reinterpret_cast<const char*>(ahead.data()), ahead.size());
    const size_t unitSize = GetUnitSize();
    size_t consumed = rest.size();
    if (const size_t lf = FindLf(rest, unitSize, m_mode); lf != std::string_view::npos) {
        raw.bytes = rest.substr(0, lf);
        raw.end = CRawLine::End::Lf;
        consumed = lf + unitSize;
    } else {
        const size_t spare = rest.size() % unitSize;
        raw.bytes = rest.substr(0, rest.size() - spare);
        raw.end = spare ? CRawLine::End::HalfUnit : CRawLine::End::Stream;
    }
    int32_t skipped;
    return m_stream.Read(nullptr, static_cast<int32_t>(consumed), skipped, text);
}

// Adds one unit to the line or ends it. False on an error only.
bool CKelTextReader::ReadUnit(CRawLine& raw, CKelString& text) {
    using End = CRawLine::End;
    char bytes[sizeof(wchar_t)];
    int32_t count = 0;
    if (!m_stream.Read(bytes, GetUnitSize(), count, text)) {
        raw.end = End::Stream;
        return m_stream.IsEof();
    }
    const std::string_view unit(bytes, count);
    if (count < GetUnitSize())
        raw.end = count == 0 ? End::ShortRead : End::HalfUnit;
    else if (FindLf(unit, unit.size(), m_mode) == 0)
        raw.end = End::Lf;
    else if (!raw.Append(unit))
        return KelFailForMemory(text);
    return true;
}

int32_t CKelTextReader::GetUnitSize() const {
    return m_mode == KelTextMode::Bytes || IsCodePage(m_mode) ? 1 : 2;
}

bool CKelTextReader::Decode(const CRawLine& raw, CKelString& line, CKelString& text) {
    const int32_t length = static_cast<int32_t>(raw.bytes.size()) / GetUnitSize();
    if (IsCodePage(m_mode)) {
        const UINT codePage = m_mode == KelTextMode::Utf8 ? CP_UTF8 : CP_ACP;
        if (!KelMultiByteToWide(raw.bytes.data(), length, codePage, true, line, text))
            return false;
    } else {
        wchar_t* units = line.GetBuffer(length + 1);  // with room for the LF that ReadChar adds
        if (!units)
            return KelFailForMemory(text);
        CopyUnits(raw.bytes, GetUnitSize(), m_mode, units);
        line.ReleaseBuffer(length);
    }
    RemoveTrailing(line, L'\r');
    return true;
}
