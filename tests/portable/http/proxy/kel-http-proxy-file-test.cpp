// A script named by a file URL, and what becomes of its answers. A process keeps its first script.
#include "tests/portable/http/proxy/proxy-discovery.h"

#include "portable/text/kel-string-util.h"
#include "tests/portable/http/http-call.h"
#include "tests/support/loopback-listener.h"
#include "tests/support/on-another-thread.h"
#include "tests/support/temp-folder.h"

namespace {

// For any host but "localhost" the script answers with the text that it is given as the URL.
struct EchoingScript : ProxyDiscovery {
    EchoingScript() {
        const CKelStringA script = KelFormat(R"(
            function FindProxyForURL(url, host) {
                if (url == 'object') new ActiveXObject('Scripting.FileSystemObject');
                return host == 'localhost' ? 'PROXY localhost:%d' : url;
            })",
                                             PeerPort("PROXY_PORT"));
        CKelString path = folder.Write(L"proxy.pac", script.GetView()).c_str();
        path.Replace(L'\\', L'/');
        Set(L"AutoConfigURL", L"file:///" + path);
    }

    TempFolder folder;
};

}  // namespace

TEST_CASE_FIXTURE(EchoingScript, "a script in a file chooses the proxy of a request on a thread without COM") {
    CKelString route;
    OnAnotherThread([&] { route = RouteTo(L"localhost"); });
    CHECK(route == L"proxied");
}

TEST_CASE_FIXTURE(EchoingScript, "the first entry that works is taken") {
    const LoopbackListener live;
    const LoopbackListener dead(LoopbackListener::Mode::Refusing);
    const CKelStringA liveEntry = KelFormat("PROXY 127.0.0.1:%d", live.Port());
    const CKelStringA deadEntry = KelFormat("PROXY 127.0.0.1:%d", dead.Port());
    const CKelString liveProxy = KelFormat(L"127.0.0.1:%d", live.Port());
    const struct {
        CKelStringA answer;
        CKelString outcome;
    } cases[] = {
        {deadEntry + " ; " + liveEntry + "; DIRECT", liveProxy},
        {"proxy  127.0.0.1", liveProxy},
        {"SOCKS 127.0.0.1;;direct;" + liveEntry, L":0"},
        {deadEntry + "; DIRECT", L":0"},
        {deadEntry, L"5 none of proxies respond: " + CKelString(deadEntry)},
        {"", L"5 none of proxies respond: "},
    };
    for (const auto& c : cases)
        CHECK(Discover(KelFormat("host%d", &c - cases), c.answer, live.Port()) == c.outcome);
}

TEST_CASE_FIXTURE(EchoingScript, "a result is remembered for its host, and a failure is not") {
    CHECK(Discover("kept", "object").Find(L"5 auto-proxy computing: cannot translate: err=8") == 0);
    CKelString proxy;
    {
        const LoopbackListener live;
        proxy = KelFormat(L"127.0.0.1:%d", live.Port());
        CHECK(Discover("kept", "PROXY " + CKelStringA(proxy)) == proxy);
    }
    CHECK(Discover("kept", "DIRECT") == proxy);
    CHECK(Discover("another", "DIRECT") == L":0");
}

TEST_CASE_FIXTURE(EchoingScript, "a script sees no user name or password, and of a request under TLS only its server") {
    const ScriptedServer server{Answer("200 OK")};
    const LoopbackListener refusing(LoopbackListener::Mode::Refusing);
    const std::string plain = "127.0.0.1:" + std::to_string(server.Port());
    const std::string secure = "127.0.0.1:" + std::to_string(refusing.Port());
    // Through the script's proxy for "localhost", to a location that holds the server's own secret for the next one.
    const std::string redirect = "http://localhost:" + std::to_string(PeerPort("APACHE_PORT")) + "/redirect/302?";
    const struct {
        std::string url;
        std::string seen;
    } cases[] = {
        {"http://alice:S3cretPW@" + plain + "/x?tok=1#part", "http://" + plain + "/x?tok=1"},
        {"http://alice@" + plain + "/a b", "http://" + plain + "/a%20b"},
        {"https://alice:S3cretPW@" + secure + "/secretpath?tok=1", "https://" + secure + "/"},
        {"https://" + secure + "?tok=1", "https://" + secure + "/"},
        {redirect + "https://" + secure + "/callback?code=S3cret", "https://" + secure + "/"},
        // A character above 0xFF, which no byte stands for, in the user name and in the path.
        {"http://\xC5\x81ukasz:S3cretPW@" + plain + "/x", "http://" + plain + "/x"},
        {"http://" + plain + "/\xC5\x81", "http://" + plain + "/%C5%81"},
    };
    for (const auto& c : cases) {
        CAPTURE(c.url);
        HttpCall call(c.url);
        CKelString error;
        REQUIRE(KelFromUtf8(CKelStringA(std::string_view(c.url)), call.options.url, error));
        call.options.useProxy = true;
        static_cast<void>(call.Perform());
        // The script answers with the URL, which is no proxy, and the request goes direct.
        CHECK_HAS(call.log, "none of proxies respond: " + c.seen + "\n");
    }
}
