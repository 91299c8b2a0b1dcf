// Reads the text of a stream by line or by character.
#pragma once

#include <cstdint>

#include "portable/file/kel-stream.h"
#include "portable/file/kel-text-mode.h"
#include "portable/text/kel-string.h"

// It takes no more from the stream than the lines that it has read. Only Detect skips a byte-order mark.
class CKelTextReader {
public:
    // The stream must outlive the reader.
    CKelTextReader(CKelStream& stream, KelTextMode mode) : m_stream(stream), m_mode(mode) {}
    virtual ~CKelTextReader() = default;

    // The next line, or what ReadChar left of one, without its LF and trailing CRs.
    // False at the end of the text and on an error; HasFailed tells which. The end of a memory stream sets no `text`.
    [[nodiscard]] bool ReadLine(CKelString& line, CKelString& text);

    // The next unit; lines are separated by one LF, and an LF that ends the stream is left out. Fails as ReadLine does.
    [[nodiscard]] bool ReadChar(wchar_t& unit, CKelString& text) {
        if (m_next == m_pending.GetLength() && !FillPending(text))
            return false;
        unit = m_pending.GetString()[m_next++];
        return true;
    }

    // Steps back over the unit that ReadChar gave last. Stepping out of the current line is a fatal assertion.
    void UngetChar();

    // The number of lines read that ended with LF.
    int32_t GetLine() const { return m_lineCount; }
    bool LastLineEndedWithLf() const { return m_endedWithLf; }
    // Whether the latest read was stopped by an error and not by the end of the text.
    bool HasFailed() const { return m_failed; }
    CKelStream& GetStream() const { return m_stream; }

private:
    class CRawLine;

    bool FillPending(CKelString& text);
    void TakePending(CKelString& line);
    bool ReadStreamLine(CKelString& line, CKelString& text);
    bool DetectMode(CRawLine& raw, CKelString& text);
    bool ReadRawLine(CRawLine& raw, CKelString& text);
    bool ReadLineInPlace(CRawLine& raw, CKelString& text);
    bool ReadUnit(CRawLine& raw, CKelString& text);
    int32_t GetUnitSize() const;
    bool Decode(const CRawLine& raw, CKelString& line, CKelString& text);

    CKelStream& m_stream;
    bool m_endedWithLf = false;
    bool m_failed = false;
    KelTextMode m_mode;
    CKelString m_pending;
    int32_t m_next = 0;
    int32_t m_lineCount = 0;
};
