// The PEM root in the environment's TRUSTED_ROOT, trusted by WinINet while this lives.
#pragma once

#include <wincrypt.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test.h"

// WinINet believes the system's store only.
class TrustedRoot {
public:
    TrustedRoot() {
        const std::string pem(std::istreambuf_iterator<char>(std::ifstream(getenv("TRUSTED_ROOT")).rdbuf()), {});
        std::vector<BYTE> der(pem.size());
        DWORD size = der.size();
        REQUIRE(CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr));
        REQUIRE(CertAddEncodedCertificateToStore(m_store, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_NEW,
                                                 &m_root));
        REQUIRE(CertControlStore(m_store, 0, CERT_STORE_CTRL_COMMIT, nullptr));
    }
    ~TrustedRoot() {
        CertDeleteCertificateFromStore(m_root);
        CertControlStore(m_store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
        CertCloseStore(m_store, 0);
    }
    TrustedRoot(const TrustedRoot&) = delete;
    TrustedRoot& operator=(const TrustedRoot&) = delete;

private:
    const HCERTSTORE m_store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    PCCERT_CONTEXT m_root = nullptr;
};
