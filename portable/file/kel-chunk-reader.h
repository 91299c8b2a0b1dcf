// Reads a file in chunks, for sending it as a request body.
#pragma once

#include <cstdint>

#include "portable/base/kel-base.h"
#include "portable/file/kel-file.h"

class CKelFileChunkReader {
public:
    static constexpr int32_t kChunkSize = 0x8000;

    CKelFileChunkReader() = default;
    CKelFileChunkReader(const CKelFileChunkReader&) = delete;
    CKelFileChunkReader& operator=(const CKelFileChunkReader&) = delete;
    ~CKelFileChunkReader();

    void SetPath(const CKelString& path) { m_path = path; }
    const CKelString& GetPath() const { return m_path; }
    // A file to read in place of the path.
    void SetOpenPath(const CKelString& path) { m_openPath = path; }
    const CKelString& GetOpenPath() const { return m_openPath; }
    // Whether the destructor deletes the path (never the open path).
    void SetDeleteOnDestroy(bool remove) { m_deleteOnDestroy = remove; }
    // Whether the file stays closed between chunks, so that others may write or delete it.
    void SetReopenPerChunk(bool reopen) { m_reopenPerChunk = reopen; }

    // Opens and measures the file, or goes back to the start of one that is open.
    [[nodiscard]] bool Open(KelResult& code, CKelString& text);
    [[nodiscard]] bool SeekToStart(KelResult& code, CKelString& text);
    // Reads the next chunk into the buffer. A count of 0 means the end of the file.
    [[nodiscard]] bool Read(int32_t& count, KelResult& code, CKelString& text);
    void Close();

    bool IsOpen() const { return m_file.IsOpen(); }
    // -1 until Open has measured the file.
    int64_t GetSize() const { return m_size; }
    // The latest chunk; valid until the next Read or Close.
    const char* GetBuffer() const { return m_buffer.Get(); }

private:
    const CKelString& GetSourcePath() const { return m_openPath.IsEmpty() ? m_path : m_openPath; }
    bool OpenAndMeasure(KelResult& code, CKelString& text);
    bool ReadReopened(int32_t& count, KelResult& code, CKelString& text);

    CKelString m_path;
    CKelString m_openPath;
    CKelFile m_file;
    int64_t m_size = -1;
    bool m_deleteOnDestroy = false;
    bool m_reopenPerChunk = false;
    int64_t m_offset = 0;
    CKelHeapPtr<char> m_buffer;
};
