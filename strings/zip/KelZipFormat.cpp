// Lays out zip records, little-endian like the machine, and computes their checksums and dates.
#include "strings/zip/KelZipFormat.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "portable/text/kel-char.h"

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr uint16_t kVersionNeeded = 20;

// The extended timestamp. Its flags tell of all three times, also where only the first is given.
constexpr uint16_t kTimestampTag = 0x5455;
constexpr uint8_t kTimestampFlags = 7;
constexpr uint16_t kExtraHeadSize = 4;
constexpr uint16_t kLocalTimeCount = 3;
constexpr uint16_t kCentralTimeCount = 1;

constexpr uint16_t TimestampSize(uint16_t timeCount) {
    return sizeof kTimestampFlags + timeCount * sizeof(uint32_t);
}

constexpr uint32_t kFirstDosYear = 1980;
constexpr uint32_t kLastDosYear = 2107;

constexpr uint32_t PackDosTime(uint32_t year, int month, int day, int hour, int minute, int second) {
    return ((year - kFirstDosYear) * 512 + month * 32 + day) << 16 | (hour * 2048 + minute * 32 + second / 2);
}

constexpr const wchar_t* kStoredSuffixes[] = {L".Z", L".zip", L".zoo", L".arc", L".lzh", L".arj", L".gz", L".tgz"};

constexpr uint32_t kCrcPolynomial = 0xEDB88320;
constexpr size_t kCrcStride = 8;

// Table n gives the effect of a byte that n more bytes follow.
constexpr auto kCrcTables = [] {
    std::array<std::array<uint32_t, 256>, kCrcStride> tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (auto& table : tables) {
            for (int bit = 0; bit < 8; ++bit)
                crc = crc >> 1 ^ (crc & 1 ? kCrcPolynomial : 0);
            table[byte] = crc;
        }
    }
    return tables;
}();

inline uint32_t CrcOfWord(uint32_t word, size_t bytesAfter) {
    return kCrcTables[bytesAfter + 3][word & 0xFF] ^ kCrcTables[bytesAfter + 2][word >> 8 & 0xFF] ^
           kCrcTables[bytesAfter + 1][word >> 16 & 0xFF] ^ kCrcTables[bytesAfter][word >> 24];
}

}  // namespace

CKelZipHeader CKelZipHeader::Local(const KelZipRecord& record) {
    CKelZipHeader header;
    header.Put32(kLocalSignature);
    header.PutCommonFields(record, kLocalTimeCount);
    header.PutNameAndTimes(record, kLocalTimeCount);
    return header;
}

CKelZipHeader CKelZipHeader::Central(const KelZipRecord& record) {
    CKelZipHeader header;
    header.Put32(kCentralSignature);
    header.Put16(kVersionMadeBy);
    header.PutCommonFields(record, kCentralTimeCount);
    header.Put16(0);  // comment length
    header.Put16(0);  // first disk
    header.Put16(0);  // internal attributes
    header.Put32(record.info.attributes);
    header.Put32(record.offset);
    header.PutNameAndTimes(record, kCentralTimeCount);
    return header;
}

CKelZipHeader CKelZipHeader::End(uint16_t memberCount, uint32_t directorySize, uint32_t directoryOffset) {
    CKelZipHeader header;
    header.Put32(kEndSignature);
    header.Put16(0);            // this disk
    header.Put16(0);            // the directory's first disk
    header.Put16(memberCount);  // on this disk
    header.Put16(memberCount);
    header.Put32(directorySize);
    header.Put32(directoryOffset);
    header.Put16(0);  // comment length
    return header;
}

void CKelZipHeader::Put(const void* bytes, size_t size) {
    std::memcpy(m_bytes + m_size, bytes, size);
    m_size += size;
}

void CKelZipHeader::PutCommonFields(const KelZipRecord& record, uint16_t timeCount) {
    Put16(kVersionNeeded);
    Put16(record.flags);
    Put16(static_cast<uint16_t>(record.method));
    Put32(record.info.dosTime);
    Put32(record.crc);
    Put32(record.compressedSize);
    Put32(record.info.size);
    Put16(record.nameLength);
    Put16(kExtraHeadSize + TimestampSize(timeCount));
}

void CKelZipHeader::PutNameAndTimes(const KelZipRecord& record, uint16_t timeCount) {
    const uint32_t times[kLocalTimeCount] = {record.info.modified, record.info.accessed, record.info.created};
    Put(record.name, record.nameLength);
    Put16(kTimestampTag);
    Put16(TimestampSize(timeCount));
    Put(&kTimestampFlags, sizeof kTimestampFlags);
    Put(times, timeCount * sizeof(uint32_t));
}

uint32_t KelZipCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
    crc = ~crc;
    for (; bytes.size() >= kCrcStride; bytes = bytes.subspan(kCrcStride)) {
        uint32_t words[2];
        std::memcpy(words, bytes.data(), sizeof words);
        crc = CrcOfWord(words[0] ^ crc, sizeof words[1]) ^ CrcOfWord(words[1], 0);
    }
    for (const uint8_t byte : bytes)
        crc = kCrcTables[0][(crc ^ byte) & 0xFF] ^ crc >> 8;
    return ~crc;
}

uint32_t KelZipDosTime(const FILETIME& time) {
    SYSTEMTIME utc;
    if (!FileTimeToSystemTime(&time, &utc) || utc.wYear < kFirstDosYear)
        return PackDosTime(kFirstDosYear, 1, 1, 0, 0, 0);
    if (utc.wYear > kLastDosYear)
        return PackDosTime(kLastDosYear, 12, 31, 23, 59, 59);
    return PackDosTime(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
}

bool KelZipIsStoredSuffix(const wchar_t* name) {
    const wchar_t* suffix = KelStrRChr(name, L'.');
    return suffix &&
           std::ranges::any_of(kStoredSuffixes, [suffix](auto stored) { return !KelStrICmp(suffix, stored); });
}
