// Files, opened by absolute path, whose failures come as a result code and a text.
#pragma once

#include <windows.h>

#include <cstdint>

#include "portable/base/kel-base.h"
#include "portable/base/kel-result.h"
#include "portable/file/kel-path.h"
#include "portable/text/kel-string-util.h"
#include "portable/text/kel-string.h"

// An open file, which closes quietly when it is destroyed or replaced.
class CKelFile {
public:
    CKelFile() = default;
    // Takes over `handle`. The path serves for messages only.
    explicit CKelFile(HANDLE handle, const CKelString& path = CKelString()) : m_handle(handle), m_path(path) {}

    bool IsOpen() const { return m_handle.IsValid(); }
    HANDLE GetHandle() const { return IsOpen() ? m_handle.Get() : INVALID_HANDLE_VALUE; }
    const CKelString& GetPath() const { return m_path; }

    // Fewer bytes than asked for is success; none means the end of the file.
    [[nodiscard]] bool Read(void* buffer, int32_t count, int32_t& countRead, KelResult& code, CKelString& text);
    [[nodiscard]] bool Write(const void* buffer, int32_t count, KelResult& code, CKelString& text);
    [[nodiscard]] bool WriteString(const CKelStringA& bytes, KelResult& code, CKelString& text);

    // `offset` counts from the start of the file.
    [[nodiscard]] bool Seek(int64_t offset, KelResult& code, CKelString& text);
    [[nodiscard]] bool Rewind(KelResult& code, CKelString& text);
    [[nodiscard]] bool GetSize(int64_t& size, KelResult& code, CKelString& text) const;

    // Closing a closed file succeeds.
    [[nodiscard]] bool Close(KelResult& code, CKelString& text);
    void CloseQuietly();

private:
    CKelHandle m_handle;
    CKelString m_path;
};

// Each closes `file` first and leaves it closed on failure. Slashes in the path count as backslashes.
// Others may read a file that KelOpenForRead opened; one that is open for writing is exclusive.
[[nodiscard]] bool KelOpenForRead(const CKelString& path, CKelFile& file, KelResult& code, CKelString& text);
[[nodiscard]] bool KelOpenForReadShared(const CKelString& path, DWORD shareMode, CKelFile& file, KelResult& code,
                                        CKelString& text);
[[nodiscard]] bool KelOpenForWrite(const CKelString& path, CKelFile& file, bool append, KelResult& code,
                                   CKelString& text);

// Writes the whole of the file `sourcePath` at the destination's position.
[[nodiscard]] bool KelCopyFileToHandle(CKelFile& destination, const CKelString& sourcePath, KelResult& code,
                                       CKelString& text);
// Replaces `bytes` by the file's first `maxCount` bytes, or by all of a shorter file.
[[nodiscard]] bool KelReadFileToString(const CKelString& path, int32_t maxCount, CKelStringA& bytes, KelResult& code,
                                       CKelString& text);
[[nodiscard]] bool KelWriteFileFromString(const CKelString& path, const CKelStringA& bytes, KelResult& code,
                                          CKelString& text);

// Deletes a read-only file too. A slash in the path is a fatal assertion.
[[nodiscard]] bool KelDeleteFile(const CKelString& path, KelResult& code, CKelString& text);
void KelDeleteFileSilent(const CKelString& path);

void KelSleepSeconds(int32_t seconds);
