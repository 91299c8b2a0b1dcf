// Writes the form to a temporary file and posts it.
#include "strings/crash/TwCrashUpload.h"

#include "portable/file/kel-chunk-reader.h"
#include "portable/http/kel-http-multipart.h"
#include "portable/http/kel-http.h"

namespace {

// Each unit gives its low byte, which for any character could be one that ends the quoted name or the line.
CKelStringA QuotableFileName(const CKelString& path) {
    CKelStringA name;
    for (const wchar_t unit : path.GetView()) {
        const char byte = static_cast<char>(unit);
        name += byte == '"' || byte == '\r' || byte == '\n' || byte == '\0' ? '_' : byte;
    }
    return name;
}

bool WriteForm(const CKelString& formPath, const CKelStringA& boundary, const CKelStringA& version,
               const CKelString& archivePath, KelResult& code, CKelString& text) {
    const CKelStringA dumpPart = "form-data; name=\"dump\"; filename=\"" + QuotableFileName(archivePath) + "\"";
    CKelFile form;
    return KelOpenForWrite(formPath, form, false, code, text) &&
           KelHttpWriteMultipartText(form, boundary, "text/plain", "form-data; name=\"name\"", version, code, text) &&
           KelHttpWriteMultipartFile(form, boundary, "application/octet-stream", dumpPart, archivePath, code, text) &&
           KelHttpWriteMultipartEnd(form, boundary, code, text) && form.Close(code, text);
}

}  // namespace

bool TwUploadCrashReport(const CKelStringA& version, const CKelStringA& host, const CKelStringA& path,
                         const CKelString& archivePath, CKelStringA& response, KelResult& code, CKelString& text) {
    CKelStringA boundary;
    CKelString formPath;
    if (!KelHttpMakeMultipartBoundary(boundary, text) || !KelCreateTempFile(L"bvcrash", formPath, code, text) ||
        !WriteForm(formPath, boundary, version, archivePath, code, text))
        return false;

    CKelFileChunkReader form;
    form.SetPath(formPath);
    CKelHttpTransaction transaction;
    transaction.headerLines = "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
    transaction.bodySource = &form;
    CKelHttpRequestOptions options;
    options.url = CKelString("http://" + host + path);
    if (!KelHttpPerform(transaction, options, "POST", nullptr, code, text))
        return false;
    response = transaction.body.text;
    return true;
}
