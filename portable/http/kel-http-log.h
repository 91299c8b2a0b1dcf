// The header parts of the request and response log lines. No credential, ticket or cookie value appears in them.
#pragma once

#include "portable/http/kel-http-records.h"

// Replaces the first span from `start` up to, but without, the next `end`. False when either is missing.
bool KelHttpMaskSpan(CKelStringA& text, const char* start, const char* end, const char* replacement);

// The URL with "..." in the place of a user name and password.
CKelString KelHttpUrlLogText(const CKelString& url);

// The caller's own header lines, in lower case, each followed by '|'.
void KelHttpRequestLogText(const CKelHttpTransaction& transaction, CKelStringA& text);
// Appends "name=value|" for each header that says something.
void KelHttpHeaderMapLogText(const CKelHttpFields& headers, CKelStringA& text);
