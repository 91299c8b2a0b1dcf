// Trusted roots, client certificates and keys from PEM files.
#include "portable/net/kel-ssl-files.h"

#include <windows.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include "portable/file/kel-file.h"
#include "portable/net/kel-ssl.h"

namespace {

// Reads PEM files through the library's file layer into memory and lets OpenSSL parse them from
// there. ReadPemFile is the common way in for trusted roots, a client certificate and its RSA key.
// The roots go into a store through a lookup method whose control function OpenSSL calls back, so
// their failures travel in OpenSSL's error queue. The certificate and the key go straight to a
// connection, and their failures come back through the code and the text.
static_assert(kKelSslFilePem == SSL_FILETYPE_PEM);

// A file's bytes behind a read-only BIO. They may be a private key, and are wiped.
struct PemFile {
    // The body runs before the members are destroyed, so the bytes are still allocated when they
    // are wiped.
    ~PemFile() { OPENSSL_cleanse(bytes.Get(), length); }

    // Declared before `bio` and therefore freed after it: the BIO reads straight from this memory
    // and holds no copy.
    CKelHeapPtr<char> bytes;
    int32_t length = 0;
    CKelHolder<BIO*, BIO_free> bio;
};

// Without a callback OpenSSL would ask at the console.
int NoPassPhrase(char*, int, int, void*) {
    // A negative length tells OpenSSL that there is no pass phrase, so an encrypted key fails to
    // load.
    return -1;
}

bool KelSslReadFileToBio(const CKelString& path, PemFile& pem, KelResult& code, CKelString& text) {
    constexpr wchar_t kNoMemory[] = L"memory allocation failed";
    CKelFile file;
    int64_t size = 0;
    if (!KelOpenForRead(path, file, code, text) || !file.GetSize(size, code, text))
        return false;
    // The size must fit the int32_t that Read and the BIO take. With the extra byte, even an empty
    // file asks for one byte; it fails later, when no certificate or key is found in it.
    if (size >= INT32_MAX || !pem.bytes.Allocate(static_cast<size_t>(size) + 1))
        return KelFail(code, text, KelResult::BadInput, kNoMemory);
    if (!file.Read(pem.bytes, static_cast<int32_t>(size), pem.length, code, text))
        return false;
    pem.bio.Attach(BIO_new_mem_buf(pem.bytes, pem.length));
    return pem.bio || KelFail(code, text, KelResult::BadInput, kNoMemory);
}

// As KelSslReadFileToBio, and a failure also goes into the error queue of the OpenSSL component `library`.
bool ReadPemFile(const CKelString& path, int library, PemFile& pem, KelResult& code, CKelString& text) {
    if (KelSslReadFileToBio(path, pem, code, text))
        return true;
    // The text goes in as an argument of "%s", because a '%' in a path would otherwise be taken
    // for a format.
    ERR_raise_data(library, ERR_R_SYS_LIB, "%s", CKelStringA(text).GetString());
    return false;
}

void FreeInfos(STACK_OF(X509_INFO) * infos) {
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
}

// Returns the number of certificates and revocation lists added.
int KelSslLoadCertCrlFile(X509_STORE* store, const CKelString& path) {
    PemFile pem;
    KelResult code = KelResult::Ok;
    CKelString text;
    if (!ReadPemFile(path, ERR_LIB_X509, pem, code, text))
        return 0;
    const CKelHolder<STACK_OF(X509_INFO)*, FreeInfos> infos(
        PEM_X509_INFO_read_bio(pem.bio, nullptr, NoPassPhrase, nullptr));
    int count = 0;
    // A null stack, from a file that could not be parsed, counts as -1 entries, so the loop is
    // skipped and the count stays 0.
    for (int i = 0; i < sk_X509_INFO_num(infos.Get()); ++i) {
        const X509_INFO* info = sk_X509_INFO_value(infos.Get(), i);
        // The store takes its own reference, so the entry can be freed with `infos`. One entry may
        // hold a certificate and a revocation list, hence two separate tests.
        if (info->x509 && X509_STORE_add_cert(store, info->x509))
            ++count;
        if (info->crl && X509_STORE_add_crl(store, info->crl))
            ++count;
    }
    if (count == 0)
        ERR_raise(ERR_LIB_X509, X509_R_NO_CERTIFICATE_OR_CRL_FOUND);
    return count;
}

// OpenSSL passes `path` through untouched, so it can be the wide text that the file layer wants.
int KelSslLookupCtrl(X509_LOOKUP* lookup, int command, const char* path, long fileType, char**) noexcept {
    if (command != X509_L_FILE_LOAD || fileType != X509_FILETYPE_PEM)
        return 0;
    // An exception must not unwind through OpenSSL's C frames, so a failed assertion becomes a
    // plain 0 here.
    try {
        // Reduces the count to 1 or 0. KelSslLoadTrustedRoots accepts only 1, so a bare count of
        // 140 would look like a failure to it.
        return KelSslLoadCertCrlFile(X509_LOOKUP_get_store(lookup), reinterpret_cast<const wchar_t*>(path)) > 0;
    } catch (CKelAssertException*) {
        return 0;
    }
}

}  // namespace

X509_LOOKUP_METHOD* KelSslNewLookupMethod() {
    X509_LOOKUP_METHOD* const method = X509_LOOKUP_meth_new("Load file into cache (kel-lib)");
    if (method)
        X509_LOOKUP_meth_set_ctrl(method, KelSslLookupCtrl);
    return method;
}

bool KelSslLoadTrustedRoots(X509_STORE* store, X509_LOOKUP_METHOD* method, const CKelString& path) {
    // The store owns the lookup, but the lookup only points to the method, so the method has to
    // outlive the store.
    X509_LOOKUP* const lookup = X509_STORE_add_lookup(store, method);
    const auto* argument = reinterpret_cast<const char*>(path.GetString());
    return lookup && X509_LOOKUP_ctrl(lookup, X509_L_FILE_LOAD, argument, X509_FILETYPE_PEM, nullptr) == 1;
}

bool KelSslUseCertificateFile(SSL* connection, const CKelString& path, int fileType, KelResult& code,
                              CKelString& text) {
    PemFile pem;
    if (!ReadPemFile(path, ERR_LIB_SSL, pem, code, text))
        return false;
    if (fileType != kKelSslFilePem)
        return KelFail(code, text, KelResult::BadInput, L"Bad certificate file type");
    // Takes the first certificate and passes over other kinds of block, so the key may stand in
    // the same file, before or after it.
    const CKelHolder<X509*, X509_free> certificate(PEM_read_bio_X509(pem.bio, nullptr, NoPassPhrase, nullptr));
    if (!certificate)
        return KelFail(code, text, KelResult::BadInput, L"Failed to parse PEM certificate");
    return SSL_use_certificate(connection, certificate) > 0 ||
           KelFail(code, text, KelResult::BadInput, L"SSL_use_certificate() failed");
}

bool KelSslUseRsaKeyFile(SSL* connection, const CKelString& path, int fileType, KelResult& code, CKelString& text) {
    PemFile pem;
    if (!ReadPemFile(path, ERR_LIB_SSL, pem, code, text))
        return false;
    if (fileType != kKelSslFilePem)
        return KelFail(code, text, KelResult::BadInput, L"Bad private key file type");
    const CKelHolder<EVP_PKEY*, EVP_PKEY_free> key(PEM_read_bio_PrivateKey(pem.bio, nullptr, NoPassPhrase, nullptr));
    // An EC key, for one, parses well and is still refused here.
    if (!key || !EVP_PKEY_is_a(key, "RSA"))
        return KelFail(code, text, KelResult::BadInput, L"Failed to parse RSA PEM key");
    // If a certificate is already set, OpenSSL refuses a key that does not belong to it. Loading
    // the certificate first therefore makes a mismatched pair fail here.
    return SSL_use_PrivateKey(connection, key) > 0 ||
           KelFail(code, text, KelResult::BadInput, L"SSL_use_RSAPrivateKey() failed");
}
