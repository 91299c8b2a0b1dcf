// OpenSSL's start and end in this module, the peer check and the error texts.
#include "portable/net/kel-ssl.h"

#include <windows.h>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/startup-order.h"
#include "portable/base/kel-base.h"
#include "portable/base/kel-lock.h"
#include "portable/file/kel-path.h"
#include "portable/net/kel-http-progress.h"
#include "portable/net/kel-ssl-files.h"

namespace {

using Context = CKelHolder<SSL_CTX*, SSL_CTX_free>;

// OpenSSL is built without an exit handler, which would run after the DLL has gone.
struct OpenSslCleanup {
    ~OpenSslCleanup() { OPENSSL_cleanup(); }
};

// Destroyed from the last to the first.
CKelLock g_lockKelSsl TW_STARTUP(SslLock);
// The position matters: the contexts and the lookup method below are freed before OPENSSL_cleanup
// runs. Freeing them afterwards would call into a library that has already shut down.
OpenSslCleanup g_sslCleanup TW_STARTUP(SslLock);
// The stores of both contexts point to this method, so it stands above them and is freed after
// them.
CKelHolder<X509_LOOKUP_METHOD*, X509_LOOKUP_meth_free> g_pSslLookupMethod TW_STARTUP(SslLock);
Context g_pSslCtxV23 TW_STARTUP(SslLock);  // for the second attempt
Context g_pSslCtxV3 TW_STARTUP(SslLock);   // for the first attempt; despite the names, both speak TLS 1.2 or later

constexpr int kNotAnAddress = -2;
constexpr int kTrustLogLevel = 2;

// OpenSSL asks here when the server wants a certificate and the connection has none set. The 0
// means that there is none, and the handshake goes on without it.
int KelSslClientCertCallback(SSL*, X509**, EVP_PKEY**) {
    return 0;
}

bool IsIssuedFor(X509* certificate, const CKelStringA& host) {
    const int addressMatch = X509_check_ip_asc(certificate, host, 0);
    if (addressMatch != kNotAnAddress)
        return addressMatch == 1;
    return X509_check_host(certificate, host, host.GetLength(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
}

// `verdict` is OpenSSL's on the chain that begins with `certificate`.
bool CheckCertificate(long verdict, X509* certificate, const CKelStringA& host, CKelString& text) {
    if (verdict != X509_V_OK) {
        const CKelString reason(X509_verify_cert_error_string(verdict));
        return KelFail(text, KelFormat(L"No Certificate or it does not verify (error %d): %s",
                                       static_cast<int>(verdict), reason.GetString()));
    }
    // Needed even after a good verdict: SSL_get_verify_result also answers X509_V_OK when the peer
    // sent no certificate at all.
    if (!certificate)
        return KelFail(text, L"Cannot get server certificate");
    if (IsIssuedFor(certificate, host))
        return true;
    // Serves the message only. It stays empty when the subject has no common name, and a long name
    // is cut to 255 characters.
    char name[256] = "";
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name, sizeof(name));
    return KelFail(text, KelFormat(L"Name in certificate '%S' doesn't match server name '%S'", name, host.GetString()));
}

// Runs in place of OpenSSL's own check of the server's chain, inside the handshake.
int CheckPeerInHandshake(X509_STORE_CTX* store, void*) {
    auto* const connection = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* const check = static_cast<KelSslPeerCheck*>(SSL_get_app_data(connection));
    if (!check)
        return 0;
    // X509_verify_cert may return a negative number for an internal error, so only a positive
    // result counts as passed.
    const long verdict = X509_verify_cert(store) > 0 ? X509_V_OK : X509_STORE_CTX_get_error(store);
    if (CheckCertificate(verdict, X509_STORE_CTX_get0_cert(store), check->host, check->failure))
        return 1;
    // So that the handshake's alert and verify result tell of a refused certificate.
    if (verdict == X509_V_OK)
        X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
    return 0;
}

Context NewContext() {
    Context context(SSL_CTX_new(TLS_client_method()));
    if (!context || !SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION))
        return {};
    // Many servers end a stream by closing the connection, without saying so in TLS.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Under SSL_VERIFY_NONE a client's handshake would go on even after CheckPeerInHandshake
    // returned 0.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context, CheckPeerInHandshake, nullptr);
    SSL_CTX_set_client_cert_cb(context, KelSslClientCertCallback);
    return context;
}

void TrustRootFile(SSL_CTX* context, CKelHttpProgress* progress) {
    CKelString path = KelGetExeFolder() + L"\\cacert.pem";
    KelToBackslashes(path);
    if (KelSslLoadTrustedRoots(SSL_CTX_get_cert_store(context), g_pSslLookupMethod, path))
        return;
    // Fetched even without a progress object, because this empties the thread's queue. Errors left
    // there would turn up in the report of some later call.
    const CKelString errors = KelSslAllErrors();
    if (progress) {
        progress->Log(kTrustLogLevel, KelFormat(L"SSL: Cannot load trusted root certificates from '%s': %s",
                                                path.GetString(), errors.GetString()));
    }
}

}  // namespace

bool KelSslInit(CKelHttpProgress* progress, KelResult& code, CKelString& text) {
    const CKelLockGuard guard(g_lockKelSsl);
    // This context is assigned last, so it marks a finished start.
    if (g_pSslCtxV3)
        return true;
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    RAND_poll();

    // May be left from an earlier call that failed further on; it is then used again.
    if (!g_pSslLookupMethod)
        g_pSslLookupMethod.Attach(KelSslNewLookupMethod());
    // Both are built in locals and reach the globals only when complete. After a failure they are
    // freed, and the next call tries again.
    Context second = NewContext();
    Context first = NewContext();
    if (!g_pSslLookupMethod || !second || !first)
        return KelFail(code, text, KelResult::OutOfMemory, L"SSL: Not enough memory for context");
    TrustRootFile(second, progress);
    // Loads the same file into the other store. Without a progress object here, a bad file is
    // logged once and not twice.
    TrustRootFile(first, nullptr);
    g_pSslCtxV23 = std::move(second);
    g_pSslCtxV3 = std::move(first);
    return true;
}

// Takes no lock: the caller's successful KelSslInit has taken it, and the contexts do not change
// once they are set.
SSL_CTX* KelSslGetContext(bool firstAttempt) {
    return firstAttempt ? g_pSslCtxV3 : g_pSslCtxV23;
}

// Works from what the connection recorded, so the handshake must be over. The certificate is
// borrowed from the connection and must not be freed here.
bool KelSslCheckPeer(SSL* connection, const CKelStringA& host, CKelString& text) {
    return CheckCertificate(SSL_get_verify_result(connection), SSL_get0_peer_certificate(connection), host, text);
}

void KelSslSetPeerCheck(SSL* connection, const CKelStringA& host, KelSslPeerCheck& check) {
    // Also clears the reason that an earlier handshake left in the same `check`. The connection
    // then keeps only its address.
    check = {host, {}};
    SSL_set_app_data(connection, &check);
}

CKelString KelSslLastError() {
    const char* data = nullptr;
    int flags = 0;
    // Takes the entry out of the queue. On an empty queue it returns 0 and leaves `data` and
    // `flags` as they were set above, so they need their initial values.
    const unsigned long error = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags);
    char description[1024];
    ERR_error_string_n(error, description, sizeof(description));
    CKelString text = KelFormat(L"%S[%x]", description, static_cast<unsigned>(error));
    // The data is printable text only under ERR_TXT_STRING. The file error that ReadPemFile raises
    // shows up here, in parentheses.
    if (data && *data && (flags & ERR_TXT_STRING))
        text.AppendFormat(L" (%S)", data);
    return text;
}

CKelString KelSslAllErrors() {
    CKelString text;
    // Peeking leaves the entry in place for KelSslLastError, which removes one each time, so the
    // loop comes to an end.
    while (ERR_peek_error() != 0)
        text += KelSslLastError() + L'\n';
    return text;
}
