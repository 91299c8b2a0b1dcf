// The PEM root in the environment's TRUSTED_ROOT, trusted by WinINet while this lives.
#pragma once

#include <wincrypt.h>

#include <fstream>
#include <string>
#include <vector>

#include "portable/base/kel-base.h"
#include "tests/support/test.h"

// WinINet believes the system's store only, which every test process of the Wine prefix shares. Wine writes back the
// whole store as a process read it, which brings back the roots that others removed meanwhile, and reads it key by
// key, skipping one for each key that another process removes meanwhile. So the store holds the root of one process at
// a time, from before it is read until the root has left it.
class TrustedRoot {
public:
    TrustedRoot() {
        const DWORD turn = WaitForSingleObject(m_turn, INFINITE);
        REQUIRE((turn == WAIT_OBJECT_0 || turn == WAIT_ABANDONED));
        m_store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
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
        ReleaseMutex(m_turn);
    }
    TrustedRoot(const TrustedRoot&) = delete;
    TrustedRoot& operator=(const TrustedRoot&) = delete;

private:
    const CKelHandle m_turn{CreateMutexW(nullptr, FALSE, L"tw-test-trusted-root")};
    HCERTSTORE m_store = nullptr;
    PCCERT_CONTEXT m_root = nullptr;
};
