// The fixed proxy, and a script fetched over HTTP. A process keeps its first script, so there is one case for that.
#include "tests/portable/http/proxy/proxy-discovery.h"

// Each case writes proxy settings through its fixture, then either asks discovery for its answer,
// as host:port text or an error, or sends a request and sees which route it took. An answer of :0
// means no proxy. The last case depends on the order of its steps, since a loaded script outlives
// later changes to its setting.
TEST_CASE_FIXTURE(ProxyDiscovery, "the fixed proxy is chosen by the URL's scheme") {
    const struct {
        const wchar_t* setting;
        const char* url;
        const wchar_t* outcome;
    } cases[] = {
        {L"", "http://t/", L":0"},
        {L"h:81", "ftp://t/", L"h:81"},
        {L"https=h2:82;http=h1:81;http=h3:83", "http://t/", L"h1:81"},
        {L"http=h1:81; HTTPS=h2:82", "https://t/", L"h2:82"},
        {L"http=h1:81;https=h2:82", "ftp://t/", L":0"},
        {L"https=h2:82;http=h1:81", "no URL", L"h1:81"},
        {L"h", "http://t/", L"5 cannot parse found proxy h"},
        {L"http=:81", "http://t/", L"5 cannot parse found proxy :81"},
    };
    registry.SetDword(kKey, L"ProxyEnable", 1);
    // Of two entries for one scheme the first wins, and text that is no URL counts as http.
    for (const auto& c : cases) {
        Set(L"ProxyServer", c.setting);
        CHECK(Discover("t", c.url) == c.outcome);
    }
}

TEST_CASE_FIXTURE(ProxyDiscovery, "a request takes the fixed proxy only while it is enabled") {
    Set(L"ProxyServer", L"127.0.0.1:" + PeerText("PROXY_PORT"));
    CHECK(RouteTo(L"localhost") == L"direct");
    registry.SetDword(kKey, L"ProxyEnable", 1);
    CHECK(RouteTo(L"localhost") == L"proxied");
}

TEST_CASE_FIXTURE(ProxyDiscovery, "a script is fetched until that succeeds, and then chooses each request's route") {
    const CKelString site = L"http://localhost:" + PeerText("APACHE_PORT");
    Set(L"ProxyServer", L"127.0.0.1:" + PeerText("PROXY_PORT"));
    registry.SetDword(kKey, L"ProxyEnable", 1);
    Set(L"AutoConfigURL", site + L"/missing.pac");
    CHECK(Discover("localhost", "http://localhost/").Left(19) == L"7 auto-proxy read: ");
    // A failed fetch does not fall back to the fixed proxy, though that is enabled.
    CHECK(RouteTo(L"localhost") == L"direct");
    Set(L"AutoConfigURL", site + L"/empty.pac");
    CHECK(Discover("localhost", "http://localhost/") == L"5 auto-proxy parsing: cannot init: err=80020006");

    Set(L"AutoConfigURL", site + L"/proxy.pac");
    CHECK(RouteTo(L"localhost") == L"proxied");
    CHECK(RouteTo(L"127.0.0.1") == L"direct");

    // The kept script answers although its setting now names a missing page. The host is new, so
    // no remembered result can stand in.
    Set(L"AutoConfigURL", site + L"/missing.pac");
    CHECK(Discover("other", "http://other/") == L"127.0.0.1:" + PeerText("PROXY_PORT"));
}
