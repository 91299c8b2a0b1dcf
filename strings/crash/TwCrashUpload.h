// Sends a crash archive to the support server.
#pragma once

#include "portable/base/kel-result.h"

// Posts the version and the archive as a multipart form, over plain HTTP, which is what the server speaks.
// The form's temporary file stays in the temporary folder.
[[nodiscard]] bool TwUploadCrashReport(const CKelStringA& version, const CKelStringA& host, const CKelStringA& path,
                                       const CKelString& archivePath, CKelStringA& response, KelResult& code,
                                       CKelString& text);
