// OpenSSL under the sockets: the process's client contexts, the peer check, client certificates and error texts.
#pragma once

#include "portable/base/kel-result.h"
#include "portable/text/kel-string.h"

class CKelHttpProgress;
struct ssl_ctx_st;
struct ssl_st;

// Makes the contexts once, trusting "cacert.pem" in the host program's folder. A file that cannot be loaded is only
// logged to `progress` (optional): every peer check then fails.
[[nodiscard]] bool KelSslInit(CKelHttpProgress* progress, KelResult& code, CKelString& text);
// The context for a connection's first or second handshake, after a successful KelSslInit. Not owned.
ssl_ctx_st* KelSslGetContext(bool firstAttempt);

// Whether the peer's chain ends at a trusted root and its certificate is for `host`, a name or an address.
[[nodiscard]] bool KelSslCheckPeer(ssl_st* connection, const CKelStringA& host, CKelString& text);

constexpr int kKelSslFilePem = 1;
[[nodiscard]] bool KelSslUseCertificateFile(ssl_st* connection, const CKelString& path, int fileType, KelResult& code,
                                            CKelString& text);
// A key under a pass phrase is refused.
[[nodiscard]] bool KelSslUseRsaKeyFile(ssl_st* connection, const CKelString& path, int fileType, KelResult& code,
                                       CKelString& text);

// These take the earliest error, or all of them (one a line), out of the thread's queue.
CKelString KelSslLastError();
CKelString KelSslAllErrors();
