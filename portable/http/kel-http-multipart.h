// Builds a multipart/form-data body in a file, part by part. After a failure the file is of no use.
#pragma once

#include "portable/file/kel-file.h"

[[nodiscard]] bool KelHttpMakeMultipartBoundary(CKelStringA& boundary, CKelString& text);

// An empty disposition leaves its line out.
[[nodiscard]] bool KelHttpWriteMultipartText(CKelFile& body, const CKelStringA& boundary, const CKelStringA& type,
                                             const CKelStringA& disposition, const CKelStringA& content,
                                             KelResult& code, CKelString& text);
[[nodiscard]] bool KelHttpWriteMultipartFile(CKelFile& body, const CKelStringA& boundary, const CKelStringA& type,
                                             const CKelStringA& disposition, const CKelString& contentPath,
                                             KelResult& code, CKelString& text);
[[nodiscard]] bool KelHttpWriteMultipartEnd(CKelFile& body, const CKelStringA& boundary, KelResult& code,
                                            CKelString& text);
