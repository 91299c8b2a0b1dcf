// The one entry through which the rest of the system makes an HTTP request.
#pragma once

#include "portable/http/kel-http-records.h"
#include "portable/net/kel-http-progress.h"

// Blocks until the request has ended, on a connection of its own. True for a 2xx answer, and for a file URL that was
// read whole. The options receive the URL's host, port and SSL flag. `progress` may be null.
[[nodiscard]] bool KelHttpPerform(CKelHttpTransaction& transaction, CKelHttpRequestOptions& options,
                                  const CKelStringA& method, CKelHttpProgress* progress, KelResult& code,
                                  CKelString& text);
