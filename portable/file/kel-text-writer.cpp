// Writing text in a chosen encoding.
#include "portable/file/kel-text-writer.h"

#include <string_view>

#include "portable/base/kel-result.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"

namespace {

constexpr char kStem[] = "kel-file";
enum Site { kBigEndianOutput = 5689, kUnknownOutputMode = 5707 };

CKelStringA Narrow(const CKelString& content, KelTextMode mode) {
    if (mode == KelTextMode::Utf8)
        return KelToUtf8(content);
    return mode == KelTextMode::Ansi ? KelToMultiByte(content, CP_ACP) : CKelStringA(content);
}

}  // namespace

bool CKelTextWriter::Write(const CKelString& content, CKelString& text) {
    if (!Begin(text))
        return false;
    if (IsWide())
        return m_stream.Write(content.GetString(), content.GetLength() * sizeof(wchar_t), text);
    const CKelStringA bytes = Narrow(content, m_mode);
    if (bytes.IsEmpty() && content[0] != 0)
        return KelFail(text, KelGetErrorText(ERROR_NO_UNICODE_TRANSLATION));
    return m_stream.Write(bytes.GetString(), bytes.GetLength(), text);
}

bool CKelTextWriter::WriteLine(const CKelString& content, CKelString& text) {
    if (!Write(content, text))
        return false;
    if (content.GetView().ends_with(L'\n'))
        return true;
    for (const char character : std::string_view(m_lineEnd)) {
        if (!WriteChar(character, text))
            return false;
    }
    return true;
}

bool CKelTextWriter::WriteChar(char character, CKelString& text) {
    const char unit[] = {character, 0};
    return Begin(text) && m_stream.Write(unit, IsWide() ? 2 : 1, text);
}

// Checks the mode and writes its byte-order mark when that is still due.
bool CKelTextWriter::Begin(CKelString& text) {
    std::string_view mark;
    switch (m_mode) {
    case KelTextMode::Bytes:
    case KelTextMode::Ansi:
    case KelTextMode::Utf16:
        return true;
    case KelTextMode::Utf16Bom:
        mark = "\xFF\xFE";
        break;
    case KelTextMode::Utf8:
        mark = "\xEF\xBB\xBF";
        break;
    case KelTextMode::Utf16Big:
        return KelRequire(false, kStem, kBigEndianOutput);
    default:
        return KelExpect(false, kStem, kUnknownOutputMode);
    }
    if (!m_markWritten)
        m_markWritten = m_stream.Write(mark.data(), static_cast<int32_t>(mark.size()), text);
    return m_markWritten;
}
