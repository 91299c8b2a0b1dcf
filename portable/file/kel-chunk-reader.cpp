// Reading a file in chunks.
#include "portable/file/kel-chunk-reader.h"

CKelFileChunkReader::~CKelFileChunkReader() {
    Close();
    if (!m_deleteOnDestroy)
        return;
    // Opening accepts slashes, but deleting takes them for a fatal assertion, which must not leave a destructor.
    KelToBackslashes(m_path);
    KelDeleteFileSilent(m_path);
}

bool CKelFileChunkReader::Open(KelResult& code, CKelString& text) {
    if (!m_reopenPerChunk)
        return m_file.IsOpen() ? m_file.Rewind(code, text) : OpenAndMeasure(code, text);
    m_offset = 0;
    return m_file.Close(code, text) && OpenAndMeasure(code, text) && m_file.Close(code, text);
}

bool CKelFileChunkReader::SeekToStart(KelResult& code, CKelString& text) {
    m_offset = 0;
    return m_reopenPerChunk || m_file.Rewind(code, text);
}

bool CKelFileChunkReader::Read(int32_t& count, KelResult& code, CKelString& text) {
    count = 0;
    if (!m_buffer && !m_buffer.Allocate(kChunkSize))
        return KelFail(text, KelGetFileErrorText(ERROR_NOT_ENOUGH_MEMORY, code));
    return m_reopenPerChunk ? ReadReopened(count, code, text) : m_file.Read(m_buffer, kChunkSize, count, code, text);
}

void CKelFileChunkReader::Close() {
    m_file.CloseQuietly();
    m_buffer.Free();
}

bool CKelFileChunkReader::OpenAndMeasure(KelResult& code, CKelString& text) {
    if (GetSourcePath().IsEmpty())
        return KelFail(code, text, KelResult::BadInput, L"bad file to read");
    CKelFile file;
    if (!KelOpenForRead(GetSourcePath(), file, code, text) || !file.GetSize(m_size, code, text))
        return false;
    m_file = std::move(file);
    return true;
}

bool CKelFileChunkReader::ReadReopened(int32_t& count, KelResult& code, CKelString& text) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    CKelFile file;
    if (!KelOpenForReadShared(GetSourcePath(), kShareAll, file, code, text) || !file.Seek(m_offset, code, text) ||
        !file.Read(m_buffer, kChunkSize, count, code, text) || !file.Close(code, text))
        return false;
    m_offset += count;
    return true;
}
