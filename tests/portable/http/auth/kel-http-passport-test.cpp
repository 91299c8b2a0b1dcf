// Passport from the site's challenge to its welcome, against a scripted nexus and login server.
#include "tests/portable/http/http-call.h"

#include "portable/http/proxy/kel-http-proxy.h"
#include "tests/support/peer-environment.h"

TEST_CASE("a Passport challenge is answered with a ticket from the login server, or fails with the reason") {
    g_HttpProxySettings = {};
    g_HttpProxySettings.automatic = false;
    g_HttpProxySettings.manual = true;
    g_HttpProxySettings.host = "127.0.0.1";
    g_HttpProxySettings.port = PeerPort("PROXY_PORT");

    const std::string nameless = "Server requests authentication 6, but you have not provided even UserID";
    const struct {
        const char* path;
        const wchar_t* user;
        const wchar_t* password;
        std::string outcome;
    } cases[] = {
        {"/a", L"j\u00F6 n", L"pa ss,%41", "ok"},
        {"/b", L"j\u00F6 n", L"pa ss,%41", "ok"},  // signed in by a second login server
        {"/refusing", L"j\u00F6 n", L"pa ss,%41", "2: Incorrect Windows Live/MS Passport UserID or Password"},
        {"/", L"j\u00F6 n", L"wrong\r\nX: y", "7: Passport auth error: Server says: Bad Request (status code 400)"},
        {"/", L"short", L"pa ss,%41", "7: Passport auth bad: from-PP='t=1'"},
        {"/", L"none", L"pa ss,%41", "7: Bad from-PP: da-status=failed"},
        {"/", L"looping", L"", "7: Passport auth error: " + nameless},
        {"/", L"", L"", "2: " + nameless},
    };
    for (const auto& c : cases) {
        HttpCall call(std::string("http://site.invalid") + c.path);
        call.options.useProxy = true;
        call.options.userName = c.user;
        call.options.password = c.password;
        CHECK(call.Perform() == c.outcome);
        CHECK(call.Body() == (c.outcome == "ok" ? "welcome" : ""));
    }
}
