// Opens and reads a member's source, and gathers what its headers say about it.
#include "strings/zip/KelZipSource.h"

#include <algorithm>
#include <bit>

#include "portable/base/kel-time.h"

namespace {

constexpr DWORD kDosAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
constexpr uint32_t kUnixDirectory = 0x40000000;
constexpr uint32_t kUnixRegularFile = 0x80000000;
constexpr uint32_t kUnixOwnerReads = 0x01000000;
constexpr uint32_t kUnixOwnerWrites = 0x00800000;

uint32_t ExternalAttributes(DWORD attributes) {
    return (attributes & kDosAttributes) | kUnixOwnerReads |
           (attributes & FILE_ATTRIBUTE_DIRECTORY ? kUnixDirectory : kUnixRegularFile) |
           (attributes & FILE_ATTRIBUTE_READONLY ? 0 : kUnixOwnerWrites);
}

// A file's odd date is no programming error, least of all to be reported from a report.
uint32_t ClampedSeconds(const FILETIME& time) {
    return KelFileTimeToSecondsQuietly(std::bit_cast<uint64_t>(time));
}

KelZipFileInfo MemoryInfo(uint32_t size) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint32_t seconds = ClampedSeconds(now);
    return {kUnixRegularFile, size, seconds, seconds, seconds, KelZipDosTime(now)};
}

}  // namespace

KelZipResult CKelZipSource::Open(KelZipFileInfo& info) {
    if (!m_path) {
        info = MemoryInfo(m_memory.size());
        return m_memory.empty() ? KelZipResult::BadArgument : KelZipResult::Ok;
    }
    m_file.Attach(
        CreateFileW(m_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    return m_file.IsValid() && KelZipGetFileInfo(m_file, info) ? KelZipResult::Ok : KelZipResult::FileError;
}

uint32_t CKelZipSource::Read(std::span<uint8_t> room) {
    const uint32_t count = m_path ? ReadFromFile(room) : ReadFromMemory(room);
    m_size += count;
    m_crc = KelZipCrc32(m_crc, room.first(count));
    return count;
}

uint32_t CKelZipSource::ReadFromFile(std::span<uint8_t> room) {
    DWORD count = 0;
    // The file may have grown past the format's limit since it was opened.
    if (!ReadFile(m_file, room.data(), room.size(), &count, nullptr) || count > UINT32_MAX - m_size)
        m_failed = true;
    return m_failed ? 0 : count;
}

uint32_t CKelZipSource::ReadFromMemory(std::span<uint8_t> room) {
    const uint32_t count = std::min(room.size(), m_memory.size() - m_size);
    std::ranges::copy(m_memory.subspan(m_size, count), room.data());
    return count;
}

bool KelZipGetFileInfo(HANDLE file, KelZipFileInfo& info) {
    BY_HANDLE_FILE_INFORMATION facts;
    if (!GetFileInformationByHandle(file, &facts) || facts.nFileSizeHigh != 0)
        return false;
    info = {.attributes = ExternalAttributes(facts.dwFileAttributes),
            .size = facts.nFileSizeLow,
            .accessed = ClampedSeconds(facts.ftLastAccessTime),
            .modified = ClampedSeconds(facts.ftLastWriteTime),
            .created = ClampedSeconds(facts.ftCreationTime),
            .dosTime = KelZipDosTime(facts.ftLastWriteTime)};
    return true;
}
