// Where a member's bytes come from: a file or a block of memory, read once from its start.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

#include "portable/base/kel-base.h"
#include "strings/zip/KelZip.h"
#include "strings/zip/KelZipFormat.h"

class CKelZipSource {
public:
    // Neither touches what it is given before Open, nor copies it.
    explicit CKelZipSource(const wchar_t* path) : m_path(path) {}
    CKelZipSource(const void* data, uint32_t size) : m_memory(static_cast<const uint8_t*>(data), data ? size : 0) {}

    [[nodiscard]] KelZipResult Open(KelZipFileInfo& info);

    // Returns the number of bytes read: 0 at the end, and on a failure.
    uint32_t Read(std::span<uint8_t> room);

    bool HasFailed() const { return m_failed; }
    // Of the bytes read so far.
    uint32_t GetSize() const { return m_size; }
    uint32_t GetCrc() const { return m_crc; }

private:
    uint32_t ReadFromFile(std::span<uint8_t> room);
    uint32_t ReadFromMemory(std::span<uint8_t> room);

    const wchar_t* m_path = nullptr;
    CKelHandle m_file;
    std::span<const uint8_t> m_memory;
    bool m_failed = false;
    uint32_t m_size = 0;
    uint32_t m_crc = 0;
};

// False also for a file of 4 GiB or more, which the format cannot describe.
[[nodiscard]] bool KelZipGetFileInfo(HANDLE file, KelZipFileInfo& info);
