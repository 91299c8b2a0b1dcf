// Writes text to a stream in a chosen encoding.
#pragma once

#include "portable/file/kel-stream.h"
#include "portable/file/kel-text-mode.h"
#include "portable/text/kel-string.h"

enum class KelLineEnd { Lf, CrLf };

// A mode's byte-order mark goes before the first text. A mode that is for reading only is an assertion.
class CKelTextWriter {
public:
    // The stream must outlive the writer.
    CKelTextWriter(CKelStream& stream, KelTextMode mode, KelLineEnd lineEnd = KelLineEnd::CrLf)
        : m_stream(stream), m_mode(mode), m_lineEnd(lineEnd == KelLineEnd::Lf ? "\n" : "\r\n") {}

    [[nodiscard]] bool Write(const CKelString& content, CKelString& text);
    // Adds the line end unless `content` ends with LF.
    [[nodiscard]] bool WriteLine(const CKelString& content, CKelString& text);
    // Writes the byte unconverted, widened to one unit in the UTF-16 modes.
    [[nodiscard]] bool WriteChar(char character, CKelString& text);

private:
    bool Begin(CKelString& text);
    bool IsWide() const { return m_mode == KelTextMode::Utf16 || m_mode == KelTextMode::Utf16Bom; }

    CKelStream& m_stream;
    KelTextMode m_mode;
    bool m_markWritten = false;
    const char* m_lineEnd;
};
