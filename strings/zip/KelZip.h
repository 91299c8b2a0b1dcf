// Writes zip archives. There are no Zip64 records: an archive stays below 4 GiB and 65535 members.
#pragma once

#include <cstdint>

#include "portable/base/kel-base.h"

enum class KelZipResult : uint32_t {
    Ok = 0,
    FileError = 0x00000200,   // a source could not be opened or read
    WriteError = 0x00000400,  // the archive could not be written or is full, or the member could not be compressed
    BadArgument = 0x00010000,
    WrongHandle = 0x00080000,
};

class CKelZipWriter;

struct KelZipHandle {
    static constexpr int32_t kWriterKind = 2;

    int32_t kind;
    CKelZipWriter* writer;
};

// Creates or replaces the file. Null when that fails.
[[nodiscard]] KelZipHandle* KelZipCreate(const wchar_t* path);

// A name has 1 to 257 units, and at most 260 bytes in the OEM code page; its backslashes become slashes.
// A member that fails is not listed in the archive, which stays usable. An empty block of memory is a bad argument.
[[nodiscard]] KelZipResult KelZipAddFile(KelZipHandle* zip, const wchar_t* name, const wchar_t* sourcePath);
[[nodiscard]] KelZipResult KelZipAddMemory(KelZipHandle* zip, const wchar_t* name, const void* data, uint32_t size);

// Writes the directory, without which the file is no archive. A writer's handle is gone afterwards, whatever the
// result.
KelZipResult KelZipClose(KelZipHandle* zip);

// Closes an archive that is left early. To learn whether it is whole, call KelZipClose(holder.Detach()).
using CKelZipHolder = CKelHolder<KelZipHandle*, KelZipClose>;
