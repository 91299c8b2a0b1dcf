// Redirects over WinINet, which the client follows in WinINet's place, of a request that carries secrets.
#include "tests/portable/http/http-call.h"

#include "tests/support/peer-environment.h"
#include "tests/support/trusted-root.h"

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
