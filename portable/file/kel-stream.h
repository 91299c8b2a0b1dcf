// Streams of bytes over memory and over files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <span>

#include "portable/text/kel-string.h"

enum class KelSeekOrigin : int32_t { Start = 0, Current = 1, End = 2 };

class CKelStream {
public:
    CKelStream() = default;
    CKelStream(const CKelStream&) = delete;
    CKelStream& operator=(const CKelStream&) = delete;
    virtual ~CKelStream() = default;

    // A null buffer skips the bytes. Fewer bytes than asked for is success, but a read at the end (IsEof) fails.
    [[nodiscard]] virtual bool Read(void* buffer, int32_t count, int32_t& countRead, CKelString& text) = 0;
    [[nodiscard]] virtual bool Write(const void* buffer, int32_t count, CKelString& text) = 0;
    [[nodiscard]] virtual bool Seek(int32_t offset, KelSeekOrigin origin, CKelString& text) = 0;
    // Both give -1 on failure.
    virtual int64_t GetSize() = 0;
    virtual int64_t Tell() = 0;
    virtual bool IsEof() const = 0;
    [[nodiscard]] virtual bool Close(CKelString& text) = 0;
    // For messages.
    virtual CKelString GetName() const = 0;

    // The bytes that the next reads will give, where the stream has them all in memory; else nothing.
    // They stay valid when they are read.
    virtual std::span<const uint8_t> Peek() const { return {}; }
};

// Reads a block of memory that it does not own. Writing is a fatal assertion.
class CKelMemoryStream : public CKelStream {
public:
    void SetData(const void* data, int32_t size);

    // At the end it fails without a text.
    [[nodiscard]] bool Read(void* buffer, int32_t count, int32_t& countRead, CKelString& text) override;
    [[nodiscard]] bool Write(const void* buffer, int32_t count, CKelString& text) override;
    // From the end, the offset counts backwards. A target outside the block fails and stops at the nearer edge.
    [[nodiscard]] bool Seek(int32_t offset, KelSeekOrigin origin, CKelString& text) override;
    int64_t GetSize() override { return m_end - m_begin; }
    int64_t Tell() override { return m_position - m_begin; }
    bool IsEof() const override { return m_position == m_end; }
    [[nodiscard]] bool Close(CKelString&) override { return true; }
    CKelString GetName() const override { return L"<memory>"; }
    std::span<const uint8_t> Peek() const override { return {m_position, m_end}; }

private:
    const uint8_t* m_begin = nullptr;
    const uint8_t* m_position = nullptr;
    const uint8_t* m_end = nullptr;
};

// A buffered file. Using one that is not open is a fatal assertion.
// The end is noticed by the first read that comes up short; reading and seeking fail from then on.
class CKelFileStream : public CKelStream {
public:
    ~CKelFileStream() override;

    // The first five are CreateFileW's, `runtimeFlags` are _open_osfhandle's and `mode` is fdopen's.
    [[nodiscard]] bool Open(const CKelString& path, DWORD access, DWORD shareMode, DWORD disposition, DWORD attributes,
                            int runtimeFlags, const char* mode, CKelString& text);
    [[nodiscard]] bool OpenForRead(const CKelString& path, CKelString& text);

    // Whether Close gives a file that was open for writing the low integrity label. Open leaves this as it is.
    void SetLabelOnClose(bool label) { m_labelOnClose = label; }

    [[nodiscard]] bool Read(void* buffer, int32_t count, int32_t& countRead, CKelString& text) override;
    [[nodiscard]] bool Write(const void* buffer, int32_t count, CKelString& text) override;
    [[nodiscard]] bool Seek(int32_t offset, KelSeekOrigin origin, CKelString& text) override;
    int64_t GetSize() override;
    int64_t Tell() override;
    bool IsEof() const override { return m_eof; }
    [[nodiscard]] bool Close(CKelString& text) override;
    CKelString GetName() const override { return m_name; }

    // The reason of the latest failure.
    CKelString GetErrorText() const;

private:
    enum class Direction : uint8_t { Read = 0, Write = 1 };

    bool OpenRuntimeFile(HANDLE handle, int runtimeFlags, const char* mode);
    bool RequireOpen();
    bool CheckReadable(CKelString& text);
    bool SwitchDirection(Direction direction);
    int32_t Skip(int32_t count);
    void SaveWindowsError();
    void SaveRuntimeError();
    bool Fail(const wchar_t* verb, CKelString& text) const;

    CKelString m_name;
    FILE* m_file = nullptr;
    bool m_labelOnClose = false;
    bool m_writable = false;
    HANDLE m_handle = INVALID_HANDLE_VALUE;  // owned by m_file
    Direction m_direction = Direction::Read;
    bool m_eof = false;
    int m_runtimeError = 0;
    DWORD m_windowsError = 0;
};
