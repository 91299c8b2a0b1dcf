// The records of the zip format, and the values that go into them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

constexpr int kKelZipMaxNameUnits = 257;
constexpr int kKelZipMaxNameBytes = 260;

enum class KelZipMethod : uint16_t { Stored = 0, Deflated = 8 };

constexpr uint16_t kKelZipMaximumCompression = 2;
constexpr uint16_t kKelZipSizesFollow = 8;

// What a member's source tells of itself. Times are seconds since 1970 UTC.
struct KelZipFileInfo {
    uint32_t attributes;  // DOS bits in the low byte, a Unix mode in the high half
    uint32_t size;
    uint32_t accessed;
    uint32_t modified;
    uint32_t created;
    uint32_t dosTime;
};

// What the two headers of a member say.
struct KelZipRecord {
    KelZipFileInfo info;
    uint16_t flags;
    KelZipMethod method;
    uint32_t crc;
    uint32_t compressedSize;
    uint32_t offset;  // of the local header
    uint16_t nameLength;
    char name[kKelZipMaxNameBytes];  // in the OEM code page, not terminated
};

// One record as it stands in the file.
class CKelZipHeader {
public:
    static CKelZipHeader Local(const KelZipRecord& record);
    static CKelZipHeader Central(const KelZipRecord& record);
    static CKelZipHeader End(uint16_t memberCount, uint32_t directorySize, uint32_t directoryOffset);

    std::span<const uint8_t> GetBytes() const { return {m_bytes, m_size}; }

private:
    static constexpr size_t kLongestWithoutName = 46 + 9;

    CKelZipHeader() = default;
    void Put(const void* bytes, size_t size);
    void Put16(uint16_t value) { Put(&value, sizeof value); }
    void Put32(uint32_t value) { Put(&value, sizeof value); }
    void PutCommonFields(const KelZipRecord& record, uint16_t timeCount);
    void PutNameAndTimes(const KelZipRecord& record, uint16_t timeCount);

    uint8_t m_bytes[kLongestWithoutName + kKelZipMaxNameBytes];
    size_t m_size = 0;
};

// Continues a CRC-32, which starts at 0.
uint32_t KelZipCrc32(uint32_t crc, std::span<const uint8_t> bytes);

// The date in the high half and the time in the low one, in UTC and held within the years 1980 to 2107.
uint32_t KelZipDosTime(const FILETIME& time);

// Whether the name's ending says that the contents are compressed already.
bool KelZipIsStoredSuffix(const wchar_t* name);
