// Redirects of a WinINet request that carries secrets, which the client follows in WinINet's place.
#include "tests/portable/http/http-call.h"

#include <wincrypt.h>

#include <fstream>

#include "tests/support/peer-environment.h"

namespace {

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
        CertCloseStore(m_store, 0);
    }

private:
    const HCERTSTORE m_store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    PCCERT_CONTEXT m_root = nullptr;
};

}  // namespace

TEST_CASE(
    "a location is taken as WinINet would take it, and secrets follow it within their host but out of TLS never") {
    const TrustedRoot root;
    const std::string secure = "https://localhost:" + std::to_string(PeerPort("APACHE_TLS_PORT"));
    const std::string plain = "http://localhost:" + std::to_string(PeerPort("APACHE_PORT"));
    const struct {
        std::string url;
        std::string authorization;
    } cases[] = {
        {secure + "/relative", "Bearer secret"},
        {secure + "/redirect/302?" + secure + "/echo?a=%26", "Bearer secret"},
        {secure + "/redirect/307?" + plain + "/echo?a=%26", ""},
        {plain + "/redirect/302?" + secure + "/echo?a=%26", "Bearer secret"},
        {plain + "/redirect/302?" + secure + "/redirect/302?" + plain + "/echo?a=%26", ""},
    };
    for (const auto& c : cases) {
        CAPTURE(c.url);
        HttpCall call(c.url, Transport::WinInet);
        call.transaction.headerLines = "Authorization: Bearer secret\r\n";
        CHECK(call.Perform() == "ok");
        CHECK(call.Header("x-uri") == "/echo?a=%26");
        CHECK(call.Header("x-got-authorization") == c.authorization);
    }
}
