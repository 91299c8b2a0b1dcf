// Writes each member's header twice: before its data, and again in place once the sizes and the CRC are known.
#include "strings/zip/KelZipWriter.h"

#include <algorithm>
#include <cwchar>
#include <new>

namespace {

constexpr int32_t kMaxMembers = UINT16_MAX;

bool SetNameAndMethod(const wchar_t* name, KelZipRecord& record) {
    const size_t length = name ? std::wcslen(name) : 0;
    if (length == 0 || length > kKelZipMaxNameUnits)
        return false;
    // Before the conversion, after which a backslash may be half of a double-byte character.
    wchar_t slashed[kKelZipMaxNameUnits];
    std::replace_copy(name, name + length, slashed, L'\\', L'/');
    record.nameLength = static_cast<uint16_t>(
        WideCharToMultiByte(CP_OEMCP, 0, slashed, length, record.name, sizeof record.name, nullptr, nullptr));
    record.method = KelZipIsStoredSuffix(name) ? KelZipMethod::Stored : KelZipMethod::Deflated;
    return record.nameLength != 0;
}

KelZipResult WriteResult(bool succeeded) {
    return succeeded ? KelZipResult::Ok : KelZipResult::WriteError;
}

}  // namespace

bool CKelZipWriter::Create(const wchar_t* path) {
    m_file.Attach(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return m_file.IsValid();
}

KelZipResult CKelZipWriter::AddEntry(const wchar_t* name, CKelZipSource& source) {
    KelZipRecord record{};
    if (!SetNameAndMethod(name, record))
        return KelZipResult::BadArgument;
    if (const KelZipResult opened = source.Open(record.info); opened != KelZipResult::Ok)
        return opened;
    if (m_directory.GetCount() == kMaxMembers)
        return KelZipResult::WriteError;
    const KelZipResult result = WriteMember(source, record);
    return result == KelZipResult::Ok ? WriteResult(m_directory.AddTail(record)) : result;
}

KelZipResult CKelZipWriter::Close() {
    if (!m_file.IsValid())
        return KelZipResult::Ok;
    const bool whole = WriteCentralDirectory();
    return WriteResult(m_file.Close() && whole);
}

KelZipResult CKelZipWriter::WriteMember(CKelZipSource& source, KelZipRecord& record) {
    const bool stored = record.method == KelZipMethod::Stored;
    record.flags = kKelZipSizesFollow;
    record.compressedSize = stored ? record.info.size : 0;
    record.offset = m_written;
    if (!WriteOutput(CKelZipHeader::Local(record).GetBytes()))
        return KelZipResult::WriteError;

    m_source = &source;
    const KelZipResult result = stored ? StoreEntry(record) : KelDeflateEntry(*this, record);
    m_source = nullptr;
    if (result != KelZipResult::Ok)
        return result;
    if (source.HasFailed())
        return KelZipResult::FileError;

    record.flags &= ~kKelZipSizesFollow;
    record.info.size = source.GetSize();
    record.crc = source.GetCrc();
    DWORD written = 0;
    return WriteResult(WriteAt(record.offset, CKelZipHeader::Local(record).GetBytes(), written));
}

KelZipResult CKelZipWriter::StoreEntry(KelZipRecord& record) {
    while (const uint32_t count = ReadInput(m_buffer)) {
        if (!WriteOutput({m_buffer, count}))
            return KelZipResult::WriteError;
    }
    record.compressedSize = m_source->GetSize();
    return KelZipResult::Ok;
}

KelZipResult KelDeflateEntry(CKelZipWriter& writer, KelZipRecord& record) {
    if (!writer.m_deflate)
        writer.m_deflate.Attach(new (std::nothrow) CKelDeflateState);
    const uint32_t start = writer.m_written;
    const bool compressed = writer.m_deflate && writer.m_deflate->Compress(writer, writer.m_buffer);
    record.flags |= kKelZipMaximumCompression;
    record.compressedSize = writer.m_written - start;
    return WriteResult(compressed);
}

bool CKelZipWriter::WriteCentralDirectory() {
    const uint32_t start = m_written;
    for (const KelZipRecord& record : m_directory) {
        if (!WriteOutput(CKelZipHeader::Central(record).GetBytes()))
            return false;
    }
    const auto count = static_cast<uint16_t>(m_directory.GetCount());
    return WriteOutput(CKelZipHeader::End(count, m_written - start, start).GetBytes());
}

bool CKelZipWriter::WriteOutput(std::span<const uint8_t> bytes) {
    DWORD written = 0;
    const bool whole = bytes.size() <= UINT32_MAX - m_written && WriteAt(m_written, bytes, written);
    m_written += written;
    return whole;
}

// Every write names its place, so that no failure can leave the file's position and the offsets at odds.
bool CKelZipWriter::WriteAt(uint32_t offset, std::span<const uint8_t> bytes, DWORD& written) {
    OVERLAPPED place{};
    place.Offset = offset;
    return WriteFile(m_file, bytes.data(), bytes.size(), &written, &place) && written == bytes.size();
}
