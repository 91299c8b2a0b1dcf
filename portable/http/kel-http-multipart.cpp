// The lines around a form's parts.
#include "portable/http/kel-http-multipart.h"

namespace {

CKelStringA PartHead(const CKelStringA& boundary, const CKelStringA& type, const CKelStringA& disposition) {
    CKelStringA head = "--" + boundary + "\r\n";
    if (!disposition.IsEmpty())
        head += "content-disposition: " + disposition + "\r\n";
    return head + "Content-Type: " + type + "\r\n";
}

}  // namespace

bool KelHttpMakeMultipartBoundary(CKelStringA& boundary, CKelString&) {
    boundary = KelNewGuidString();
    return true;
}

bool KelHttpWriteMultipartText(CKelFile& body, const CKelStringA& boundary, const CKelStringA& type,
                               const CKelStringA& disposition, const CKelStringA& content, KelResult& code,
                               CKelString& text) {
    return body.WriteString(PartHead(boundary, type, disposition) + "\r\n" + content + "\r\n", code, text);
}

bool KelHttpWriteMultipartFile(CKelFile& body, const CKelStringA& boundary, const CKelStringA& type,
                               const CKelStringA& disposition, const CKelString& contentPath, KelResult& code,
                               CKelString& text) {
    const CKelStringA head = PartHead(boundary, type, disposition) + "Content-Transfer-Encoding: binary\r\n\r\n";
    return body.WriteString(head, code, text) && KelCopyFileToHandle(body, contentPath, code, text) &&
           body.WriteString("\r\n", code, text);
}

bool KelHttpWriteMultipartEnd(CKelFile& body, const CKelStringA& boundary, KelResult& code, CKelString& text) {
    return body.WriteString("--" + boundary + "--\r\n\r\n", code, text);
}
