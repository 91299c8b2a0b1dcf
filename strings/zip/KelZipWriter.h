// One archive being written. Members stream through once; only their directory records are kept until the close.
#pragma once

#include <cstdint>
#include <span>

#include "portable/base/kel-base.h"
#include "portable/collections/kel-list.h"
#include "strings/zip/KelDeflate.h"
#include "strings/zip/KelZip.h"
#include "strings/zip/KelZipFormat.h"
#include "strings/zip/KelZipSource.h"

// Memory that cannot be had is a failure like any other: it may well be the reason for the crash report.
class CKelZipWriter final : private CKelDeflateIo {
public:
    [[nodiscard]] bool Create(const wchar_t* path);
    [[nodiscard]] KelZipResult AddEntry(const wchar_t* name, CKelZipSource& source);
    // Does its work once; later calls succeed.
    [[nodiscard]] KelZipResult Close();

    // Deflates the current source into the archive, and sets the record's compressed size and option flag.
    friend KelZipResult KelDeflateEntry(CKelZipWriter& writer, KelZipRecord& record);

private:
    static constexpr size_t kBufferSize = 16384;

    uint32_t ReadInput(std::span<uint8_t> room) override { return m_source->Read(room); }
    // Appends to the archive.
    [[nodiscard]] bool WriteOutput(std::span<const uint8_t> bytes) override;

    bool WriteAt(uint32_t offset, std::span<const uint8_t> bytes, DWORD& written);
    KelZipResult WriteMember(CKelZipSource& source, KelZipRecord& record);
    KelZipResult StoreEntry(KelZipRecord& record);
    bool WriteCentralDirectory();

    CKelHandle m_file;
    uint32_t m_written = 0;
    CKelList<KelZipRecord> m_directory;
    CKelAutoPtr<CKelDeflateState> m_deflate;
    CKelZipSource* m_source = nullptr;  // while a member's data is written
    uint8_t m_buffer[kBufferSize];
};

[[nodiscard]] KelZipResult KelDeflateEntry(CKelZipWriter& writer, KelZipRecord& record);
