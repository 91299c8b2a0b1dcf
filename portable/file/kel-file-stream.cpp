// The buffered stream over a file of the runtime library.
#include "portable/file/kel-stream.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "portable/base/kel-base.h"
#include "portable/base/kel-result.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"
#include "windows/KelSecurity.h"

namespace {

constexpr char kStem[] = "kel-file";
enum Site { kNotOpen = 4752, kAlreadyOpen = 4766, kSwitchWithoutFile = 4809 };

constexpr wchar_t kNotOpenText[] = L"File is not open";

int ToRuntimeError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_FILE_READ_ONLY:
        return EACCES;
    case ERROR_INVALID_HANDLE:
        return EINVAL;
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    default:
        return EIO;
    }
}

}  // namespace

CKelFileStream::~CKelFileStream() {
    try {
        CKelString ignored;
        (void)CKelFileStream::Close(ignored);
    } catch (CKelAssertException*) {
        // It has been reported, and must not leave a destructor.
    }
}

bool CKelFileStream::Open(const CKelString& path, DWORD access, DWORD shareMode, DWORD disposition, DWORD attributes,
                          int runtimeFlags, const char* mode, CKelString& text) {
    if (!KelRequire(m_file == nullptr, kStem, kAlreadyOpen))
        return KelFail(text, L"Opening file on description that is already open");
    m_name = path;
    m_direction = Direction::Read;
    m_eof = false;
    m_runtimeError = 0;
    m_windowsError = 0;

    const HANDLE handle = CreateFileW(path, access, shareMode, nullptr, disposition, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        SaveWindowsError();
        return Fail(L"open", text);
    }
    if (!OpenRuntimeFile(handle, runtimeFlags, mode))
        return Fail(L"open", text);
    m_writable = (access & (GENERIC_WRITE | FILE_GENERIC_WRITE)) != 0;
    return true;
}

bool CKelFileStream::OpenForRead(const CKelString& path, CKelString& text) {
    return Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0, "rb", text);
}

// The handle passes to a descriptor and that to a FILE. Only the latest owner may be closed.
bool CKelFileStream::OpenRuntimeFile(HANDLE handle, int runtimeFlags, const char* mode) {
    CKelHandle owner(handle);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), runtimeFlags);
    if (descriptor == -1) {
        SaveRuntimeError();
        return false;
    }
    (void)owner.Detach();
    m_file = _fdopen(descriptor, mode);
    if (!m_file) {
        SaveRuntimeError();
        _close(descriptor);
        return false;
    }
    m_handle = handle;
    return true;
}

bool CKelFileStream::Read(void* buffer, int32_t count, int32_t& countRead, CKelString& text) {
    countRead = 0;
    if (!CheckReadable(text))
        return false;
    if (count <= 0)
        return true;
    if (!SwitchDirection(Direction::Read))
        return Fail(L"read", text);
    clearerr(m_file);
    countRead = buffer ? static_cast<int32_t>(fread(buffer, 1, count, m_file)) : Skip(count);
    if (countRead < count && ferror(m_file)) {
        SaveRuntimeError();
        return Fail(L"read", text);
    }
    m_eof = countRead < count;
    return true;
}

// By reading, since a seek would not notice the end of the file.
int32_t CKelFileStream::Skip(int32_t count) {
    char discarded[1024];
    int32_t left = count;
    while (const size_t read = fread(discarded, 1, std::min<size_t>(left, sizeof discarded), m_file))
        left -= static_cast<int32_t>(read);
    return count - left;
}

bool CKelFileStream::Write(const void* buffer, int32_t count, CKelString& text) {
    if (!RequireOpen())
        return KelFail(text, kNotOpenText);
    if (count <= 0)
        return true;
    if (!SwitchDirection(Direction::Write))
        return Fail(L"write", text);
    if (fwrite(buffer, 1, count, m_file) != static_cast<size_t>(count)) {
        SaveRuntimeError();
        return Fail(L"write", text);
    }
    return true;
}

bool CKelFileStream::Seek(int32_t offset, KelSeekOrigin origin, CKelString& text) {
    if (!CheckReadable(text))
        return false;
    if (fseek(m_file, offset, static_cast<int>(origin)) != 0) {
        SaveRuntimeError();
        return Fail(L"read", text);
    }
    return true;
}

int64_t CKelFileStream::GetSize() {
    if (!RequireOpen())
        return -1;
    // The handle knows nothing of what is still in the buffer.
    if (m_direction == Direction::Write && fflush(m_file) != 0) {
        SaveRuntimeError();
        return -1;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_handle, &size)) {
        SaveWindowsError();
        return -1;
    }
    return size.QuadPart;
}

int64_t CKelFileStream::Tell() {
    if (!RequireOpen())
        return -1;
    const int64_t position = ftello64(m_file);
    if (position < 0)
        SaveRuntimeError();
    return position;
}

bool CKelFileStream::Close(CKelString& text) {
    if (!m_file)
        return true;
    m_handle = INVALID_HANDLE_VALUE;
    const bool written = std::exchange(m_writable, false);
    if (fclose(std::exchange(m_file, nullptr)) != 0) {
        SaveRuntimeError();
        return KelFail(text, GetErrorText());
    }
    if (written && m_labelOnClose)
        KelLabelFileLowIntegrity(m_name, true);
    return true;
}

CKelString CKelFileStream::GetErrorText() const {
    if (m_runtimeError == 0 || m_windowsError != 0)
        return KelGetErrorText(m_windowsError);
    return _wcserror(m_runtimeError);
}

bool CKelFileStream::RequireOpen() {
    if (!m_file) {
        m_runtimeError = EBADF;
        m_windowsError = ERROR_INVALID_HANDLE;
    }
    return KelRequire(m_file != nullptr, kStem, kNotOpen);
}

bool CKelFileStream::CheckReadable(CKelString& text) {
    if (!RequireOpen())
        return KelFail(text, kNotOpenText);
    if (m_eof)
        return KelFail(text, L"Premature end of file");
    return true;
}

// A FILE needs a positioning between a read and a write.
bool CKelFileStream::SwitchDirection(Direction direction) {
    if (!KelRequire(m_file != nullptr, kStem, kSwitchWithoutFile))
        return false;
    if (direction != m_direction && fseek(m_file, 0, SEEK_CUR) != 0) {
        SaveRuntimeError();
        return false;
    }
    m_direction = direction;
    return true;
}

void CKelFileStream::SaveWindowsError() {
    m_windowsError = GetLastError();
    m_runtimeError = ToRuntimeError(m_windowsError);
}

void CKelFileStream::SaveRuntimeError() {
    m_runtimeError = errno != 0 ? errno : EIO;
    m_windowsError = 0;
}

bool CKelFileStream::Fail(const wchar_t* verb, CKelString& text) const {
    return KelFail(
        text, KelFormat(L"Can not %s file '%s'\nReason: %s", verb, m_name.GetString(), GetErrorText().GetString()));
}
