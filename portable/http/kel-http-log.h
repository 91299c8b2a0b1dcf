// The header parts of the request and response log lines. No credential, ticket or cookie value appears in them, and
// the log masks those of URLs.
#pragma once

#include "portable/http/kel-http-records.h"

// Replaces the first span from `start` up to, but without, the next `end`. False when either is missing.
bool KelHttpMaskSpan(CKelStringA& text, const char* start, const char* end, const char* replacement);

// The text with "..." in the place of the user name and password of each URL in it. What merely looks like one, as
// "mailto:a@b" does, loses as much; that is the price of missing none.
CKelString KelHttpMaskUrlCredentials(const CKelString& text);

// The caller's own header lines, in lower case, each followed by '|'.
void KelHttpRequestLogText(const CKelHttpTransaction& transaction, CKelStringA& text);
// Appends "name=value|" for each header that says something.
void KelHttpHeaderMapLogText(const CKelHttpFields& headers, CKelStringA& text);
