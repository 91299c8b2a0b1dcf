// Reading PEM files for OpenSSL through the library's file layer.
#pragma once

#include "portable/text/kel-string.h"

struct x509_lookup_method_st;
struct x509_store_st;

// A lookup method whose only operation loads a PEM file. The caller frees it, after the stores that use it.
x509_lookup_method_st* KelSslNewLookupMethod();

// Adds the certificates and revocation lists of the file. A failure leaves its reasons in OpenSSL's error queue.
[[nodiscard]] bool KelSslLoadTrustedRoots(x509_store_st* store, x509_lookup_method_st* method, const CKelString& path);
