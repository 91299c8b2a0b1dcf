// Files on the Win32 API.
#include "portable/file/kel-file.h"

#include <algorithm>

namespace {

constexpr int32_t kCopyBlockSize = 0x8000;

constexpr wchar_t kCannotCreate[] = L"Cannot create local file %s: ";
constexpr wchar_t kCannotOpenSource[] = L"cannot open file to read: ";
constexpr wchar_t kCannotReadSource[] = L"cannot read file: ";

// Fails with the thread's last error behind `context`, which may name the path as %s.
bool FailWithLastError(const wchar_t* context, const wchar_t* path, KelResult& code, CKelString& text) {
    const CKelString reason = KelGetFileErrorText(GetLastError(), code);
    return KelFail(text, KelFormat(context, path) + reason);
}

// To Windows a negative count would be a huge one.
bool CheckCount(int32_t count) {
    if (count < 0)
        SetLastError(ERROR_INVALID_PARAMETER);
    return count >= 0;
}

bool MovePointer(HANDLE handle, int64_t offset, DWORD origin) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return SetFilePointerEx(handle, distance, nullptr, origin);
}

bool MakeSystemPath(CKelString path, bool checkSlashes, CKelString& systemPath, KelResult& code, CKelString& text) {
    KelToBackslashes(path, checkSlashes);
    return KelMakeLongPath(path, systemPath, code, text);
}

struct OpenMode {
    DWORD access;
    DWORD share;
    DWORD disposition;
    DWORD attributes;
    const wchar_t* failure;
};

bool Open(const CKelString& path, const OpenMode& mode, CKelFile& file, KelResult& code, CKelString& text) {
    file.CloseQuietly();
    CKelString systemPath;
    if (!MakeSystemPath(path, false, systemPath, code, text))
        return false;
    const HANDLE handle =
        CreateFileW(systemPath, mode.access, mode.share, nullptr, mode.disposition, mode.attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FailWithLastError(mode.failure, path, code, text);
    file = CKelFile(handle, path);
    return true;
}

}  // namespace

bool CKelFile::Read(void* buffer, int32_t count, int32_t& countRead, KelResult& code, CKelString& text) {
    countRead = 0;
    DWORD read = 0;
    if (!CheckCount(count) || !ReadFile(GetHandle(), buffer, count, &read, nullptr))
        return FailWithLastError(L"reading file %s: ", m_path, code, text);
    countRead = static_cast<int32_t>(read);
    return true;
}

bool CKelFile::Write(const void* buffer, int32_t count, KelResult& code, CKelString& text) {
    DWORD written = 0;
    if (!CheckCount(count) || !WriteFile(GetHandle(), buffer, count, &written, nullptr))
        return FailWithLastError(kCannotCreate, m_path, code, text);
    if (written != static_cast<DWORD>(count)) {
        return KelFail(
            code, text, KelResult::BadInput,
            KelFormat(L"written less than requested for file %s: %d != %d", m_path.GetString(), count, written));
    }
    return true;
}

bool CKelFile::WriteString(const CKelStringA& bytes, KelResult& code, CKelString& text) {
    return Write(bytes.GetString(), bytes.GetLength(), code, text);
}

bool CKelFile::Seek(int64_t offset, KelResult& code, CKelString& text) {
    if (!MovePointer(GetHandle(), offset, FILE_BEGIN))
        return FailWithLastError(L"Cannot set position of %s: ", m_path, code, text);
    return true;
}

bool CKelFile::Rewind(KelResult& code, CKelString& text) {
    return Seek(0, code, text);
}

bool CKelFile::GetSize(int64_t& size, KelResult& code, CKelString& text) const {
    LARGE_INTEGER measured;
    if (!GetFileSizeEx(GetHandle(), &measured))
        return FailWithLastError(L"Cannot get size of %s: ", m_path, code, text);
    size = measured.QuadPart;
    return true;
}

bool CKelFile::Close(KelResult& code, CKelString& text) {
    if (IsOpen() && !m_handle.Close())
        return FailWithLastError(L"Cannot close file: ", m_path, code, text);
    return true;
}

void CKelFile::CloseQuietly() {
    m_handle.Close();
}

bool KelOpenForRead(const CKelString& path, CKelFile& file, KelResult& code, CKelString& text) {
    return KelOpenForReadShared(path, FILE_SHARE_READ, file, code, text);
}

bool KelOpenForReadShared(const CKelString& path, DWORD shareMode, CKelFile& file, KelResult& code, CKelString& text) {
    const OpenMode mode = {GENERIC_READ, shareMode, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           L"cannot open file '%s' for read: "};
    return Open(path, mode, file, code, text);
}

bool KelOpenForWrite(const CKelString& path, CKelFile& file, bool append, KelResult& code, CKelString& text) {
    const DWORD disposition = append ? OPEN_ALWAYS : CREATE_ALWAYS;
    const OpenMode mode = {GENERIC_WRITE, 0, disposition, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL,
                           kCannotCreate};
    if (!Open(path, mode, file, code, text))
        return false;
    if (append && !MovePointer(file.GetHandle(), 0, FILE_END)) {
        FailWithLastError(L"Cannot seek local file %s: ", path, code, text);
        file.CloseQuietly();
        return false;
    }
    return true;
}

bool KelCopyFileToHandle(CKelFile& destination, const CKelString& sourcePath, KelResult& code, CKelString& text) {
    CKelFile source;
    if (!KelOpenForRead(sourcePath, source, code, text))
        return KelFailIn(kCannotOpenSource, text);
    char block[kCopyBlockSize];
    for (;;) {
        int32_t count;
        if (!source.Read(block, kCopyBlockSize, count, code, text))
            return KelFailIn(kCannotReadSource, text);
        if (count == 0)
            return true;
        if (!destination.Write(block, count, code, text))
            return KelFailIn(L"cannot write file: ", text);
    }
}

bool KelReadFileToString(const CKelString& path, int32_t maxCount, CKelStringA& bytes, KelResult& code,
                         CKelString& text) {
    CKelFile file;
    if (!KelOpenForRead(path, file, code, text))
        return KelFailIn(kCannotOpenSource, text);
    CKelStringA content;
    char* buffer = content.GetBuffer(std::max(maxCount, 1));
    if (!buffer)
        return KelFail(text, kCannotReadSource + KelGetFileErrorText(ERROR_NOT_ENOUGH_MEMORY, code));
    int32_t count;
    if (!file.Read(buffer, maxCount, count, code, text))
        return KelFailIn(kCannotReadSource, text);
    content.ReleaseBuffer(count);
    bytes = content;
    return true;
}

bool KelWriteFileFromString(const CKelString& path, const CKelStringA& bytes, KelResult& code, CKelString& text) {
    CKelFile file;
    return KelOpenForWrite(path, file, false, code, text) && file.WriteString(bytes, code, text) &&
           file.Close(code, text);
}

bool KelDeleteFile(const CKelString& path, KelResult& code, CKelString& text) {
    CKelString systemPath;
    if (!MakeSystemPath(path, true, systemPath, code, text))
        return false;
    if (DeleteFileW(systemPath))
        return true;
    if (const DWORD error = GetLastError(); error != ERROR_ACCESS_DENIED)
        return KelFail(text, KelGetFileErrorText(error, code));
    // The file may be read-only.
    if (!SetFileAttributesW(systemPath, FILE_ATTRIBUTE_NORMAL))
        return FailWithLastError(L"Cannot delete file (set attrs): ", path, code, text);
    if (!DeleteFileW(systemPath))
        return FailWithLastError(L"Cannot delete file (2nd try): ", path, code, text);
    return true;
}

void KelDeleteFileSilent(const CKelString& path) {
    KelResult code;
    CKelString text;
    (void)KelDeleteFile(path, code, text);
}

void KelSleepSeconds(int32_t seconds) {
    Sleep(static_cast<DWORD>(std::clamp<int64_t>(seconds * int64_t{1000}, 0, INFINITE - 1)));
}
