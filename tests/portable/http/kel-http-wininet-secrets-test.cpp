// Secrets over WinINet: on redirects, which the client follows in WinINet's place, and through a proxy's tunnel.
#include "tests/portable/http/http-call.h"

#include "portable/http/proxy/kel-http-proxy.h"
#include "tests/support/peer-environment.h"
#include "tests/support/trusted-root.h"

namespace {

// Added once for the program: other tests change the system's store at the same time.
void TrustRoot() {
    static const TrustedRoot root;
}

}  // namespace

TEST_CASE(
    "a location is taken as WinINet would take it, and secrets follow it within their host but out of TLS never") {
    TrustRoot();
    const std::string secure = "https://localhost:" + std::to_string(PeerPort("APACHE_TLS_PORT"));
    const std::string plain = "http://localhost:" + std::to_string(PeerPort("APACHE_PORT"));
    const struct {
        std::string url;
        std::string authorization;
    } cases[] = {
        {secure + "/relative", "Bearer secret"},
        {secure + "/redirect/302?" + secure + "/echo?a=%26", "Bearer secret"},
        {secure + "/redirect/307?" + plain + "/echo?a=%26", ""},
        {plain + "/redirect/302?" + secure + "/echo?a=%26", ""},  // up to TLS, but from another port than 80 to 443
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

TEST_CASE("over WinINet, a server through a proxy's tunnel gets no proxy credentials when it asks for them") {
    TrustRoot();
    g_HttpProxySettings = {false, true, "127.0.0.1", static_cast<uint16_t>(PeerPort("PROXY_PORT")), "pu", "PPASS"};
    HttpCall call("https://localhost:" + std::to_string(PeerPort("APACHE_TLS_PORT")) + "/ask-proxy",
                  Transport::WinInet);
    call.options.useProxy = true;
    CHECK(call.Perform() == "7: Server says: Proxy Authentication Required (code 407)");
    CHECK(call.Header("x-got-proxy-authorization") == "");
    g_HttpProxySettings = {};
}
