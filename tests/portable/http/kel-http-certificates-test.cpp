// Certificates that both transports refuse before anything of the request leaves the client.
#include "tests/portable/http/http-call.h"

#include <fstream>
#include <sstream>

#include "tests/support/peer-environment.h"
#include "tests/support/trusted-root.h"

namespace {

std::string Heard() {
    std::ostringstream text;
    text << std::ifstream(PeerText("HEARD").GetString()).rdbuf();
    return text.str();
}

std::string Url(const char* server) {
    return "https://localhost:" + std::to_string(PeerPort(server)) + "/";
}

}  // namespace

TEST_CASE("a certificate that is for another name, out of date or from no trusted root is a security failure") {
    const Transport transport = EachTransport();
    const TrustedRoot root;
    const std::string before = Heard();
    for (const char* server : {"WRONG_NAME", "EXPIRED", "STRANGER", "SELF_SIGNED"}) {
        CAPTURE(std::string(server));
        HttpCall call(Url(server), transport);
        const std::string result = call.Perform();
        CHECK_MESSAGE(result.starts_with("2: "), result);
        CHECK(call.Body() == "");
    }
    CHECK(Heard() == before);

    HttpCall call(Url("GOOD"), transport);
    CHECK(call.Perform() == "ok");
    CHECK(Heard() == before + "GET / HTTP/1.1\n");
}
