// The zip writer's operations on a handle.
#include "strings/zip/KelZip.h"

#include <new>

#include "strings/zip/KelZipSource.h"
#include "strings/zip/KelZipWriter.h"

namespace {

KelZipResult CheckHandle(const KelZipHandle* zip) {
    if (!zip)
        return KelZipResult::BadArgument;
    return zip->kind == KelZipHandle::kWriterKind ? KelZipResult::Ok : KelZipResult::WrongHandle;
}

KelZipResult Add(KelZipHandle* zip, const wchar_t* name, CKelZipSource source) {
    const KelZipResult checked = CheckHandle(zip);
    return checked == KelZipResult::Ok ? zip->writer->AddEntry(name, source) : checked;
}

}  // namespace

KelZipHandle* KelZipCreate(const wchar_t* path) {
    CKelAutoPtr<KelZipHandle> zip(new (std::nothrow) KelZipHandle);
    CKelAutoPtr<CKelZipWriter> writer(new (std::nothrow) CKelZipWriter);
    if (!zip || !writer || !path || !writer->Create(path))
        return nullptr;
    *zip = {KelZipHandle::kWriterKind, writer.Detach()};
    return zip.Detach();
}

KelZipResult KelZipAddFile(KelZipHandle* zip, const wchar_t* name, const wchar_t* sourcePath) {
    return Add(zip, name, CKelZipSource(sourcePath));
}

KelZipResult KelZipAddMemory(KelZipHandle* zip, const wchar_t* name, const void* data, uint32_t size) {
    return Add(zip, name, CKelZipSource(data, size));
}

KelZipResult KelZipClose(KelZipHandle* zip) {
    if (const KelZipResult checked = CheckHandle(zip); checked != KelZipResult::Ok)
        return checked;
    const CKelAutoPtr<KelZipHandle> handle(zip);
    const CKelAutoPtr<CKelZipWriter> writer(zip->writer);
    return writer->Close();
}
