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

// What a handshake checks the server's certificate against as soon as it comes, as KelSslCheckPeer does, and why it
// refused it.
struct KelSslPeerCheck {
    CKelStringA host;
    CKelString failure;  // empty while the peer passes
};
// Makes the handshake check its peer for `host`, and stop at a peer that fails, before anything more of the client's,
// its certificate above all, goes out. Without a check it trusts no peer. `check` must outlive the connection.
void KelSslSetPeerCheck(ssl_st* connection, const CKelStringA& host, KelSslPeerCheck& check);

constexpr int kKelSslFilePem = 1;
[[nodiscard]] bool KelSslUseCertificateFile(ssl_st* connection, const CKelString& path, int fileType, KelResult& code,
                                            CKelString& text);
// A key under a pass phrase is refused.
[[nodiscard]] bool KelSslUseRsaKeyFile(ssl_st* connection, const CKelString& path, int fileType, KelResult& code,
                                       CKelString& text);

// These take the earliest error, or all of them (one a line), out of the thread's queue.
CKelString KelSslLastError();
CKelString KelSslAllErrors();
