// Cookies: what is stored of a Set-Cookie text, and where it is sent and kept.
#include "tests/portable/http/http-call.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "portable/http/kel-http-connection.h"
#include "portable/http/kel-http-cookies.h"
#include "portable/http/kel-http-head.h"
#include "tests/support/peer-environment.h"
#include "tests/support/temp-folder.h"

namespace {

using Cookies = std::map<std::string, std::string>;

// An answer whose head has a Set-Cookie line for each line of `setCookies`, as the head's reader takes it.
void SetCookies(CKelHttpTransaction& answer, const std::string& setCookies) {
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (size_t start = 0; start < setCookies.size();) {
        const size_t end = std::min(setCookies.find('\n', start), setCookies.size());
        head += "Set-Cookie: " + setCookies.substr(start, end - start) + "\r\n";
        start = end + 1;
    }
    int64_t length = 0;
    CKelString text;
    REQUIRE(KelHttpParseHeaderText(CKelStringA(std::string_view(head + "\r\n")), "GET", answer.status, answer.reason,
                                   answer.headers, length, text));
}

// What the jar keeps of an answer's Set-Cookie lines.
Cookies Parse(const std::string& setCookies) {
    CKelHttpTransaction answer;
    SetCookies(answer, setCookies);
    CKelHttpFields jar;
    bool changed = false;
    KelHttpParseSetCookie(answer.GetHeader("set-cookie"), jar, changed);
    Cookies cookies;
    for (const auto& cookie : jar)
        cookies[cookie.key.GetString()] = cookie.value.GetString();
    return cookies;
}

// The pairs of a Cookie line, "a=1; b=2".
Cookies PairsOf(const std::string& line) {
    Cookies cookies;
    for (size_t start = 0; start < line.size();) {
        const size_t end = std::min(line.find("; ", start), line.size());
        const std::string pair = line.substr(start, end - start);
        cookies[pair.substr(0, pair.find('='))] = pair.substr(std::min(pair.find('='), pair.size() - 1) + 1);
        start = end + 2;
    }
    return cookies;
}

struct CookieFolder : TempFolder {
    CookieFolder() { g_strHttpCookieFolder = Path().c_str(); }
    ~CookieFolder() { g_strHttpCookieFolder.Empty(); }
};

std::string CallWithCookies(const std::string& url) {
    HttpCall call(url);
    call.options.useCookies = call.options.keepCookiesInFiles = true;
    return call.Perform();
}

void KeepCookiesOf(CKelHttpConnection& connection, const char* host, bool tls = false) {
    connection.useCookies = connection.keepCookiesInFiles = true;
    connection.current.host = host;
    connection.current.ssl = tls;
}

// The cookies of the Cookie line that a new call to the host sends, by name.
std::string SentBy(const char* host, bool tls) {
    CKelHttpConnection connection;
    KeepCookiesOf(connection, host, tls);
    CKelStringA line;
    connection.AddCookieLine(line);
    CKelStringA pairs;
    KelStripPrefixNoCaseA(line.TrimRight(), "Cookie: ", pairs);
    std::string sorted;
    for (const auto& [name, value] : PairsOf(pairs.GetString()))
        sorted += (sorted.empty() ? "" : "; ") + name + "=" + value;
    return sorted;
}

// What a server whose answer sets `setCookie` is sent, as Apache echoes it. Apache sets cookies under TLS only.
std::string CookieSentTo(const std::string& url, const std::string& setCookie = "") {
    HttpCall call(url);
    call.options.useCookies = call.options.keepCookiesInFiles = true;
    if (!setCookie.empty())
        call.transaction.headerLines = CKelStringA(std::string_view("X-Set-Cookie: " + setCookie + "\r\n"));
    REQUIRE(call.Perform() == "ok");
    return call.Header("x-got-cookie");
}

}  // namespace

TEST_CASE("each Set-Cookie line gives its first pair, and the rest are that cookie's attributes") {
    const struct {
        const char* text;  // a Set-Cookie line of the answer for each line
        Cookies cookies;
    } cases[] = {
        {"a=1; Path=/; EXPIRES=Sun, 06 Nov 1994 08:49:37 GMT; secure; SameSite=Lax; HttpOnly", {{"a", "1"}}},
        {"sid=1; Port=\"443\"; Foo=bar; CommentURL=x; Fresh; Secure", {{"sid", "1"}}},
        {"a=YQ==\nA=\"x y\" ; Path=/\nb=", {{"a", "YQ=="}, {"A", "\"x y\" "}, {"b", ""}}},
        {"a; b=; c=3; d", {{"a", ""}}},
        {"a\nb=2; Max-Age=0\nc", {{"b", "2"}}},
        {"a=1; Path =/; Secure ;HttpOnly\t", {{"a", "1"}}},
        {"a=1; a=2; b=3\na=4", {{"a", "4"}}},
        {";; =x; a=1\nPath=/; b=1\n\nc=3", {{"c", "3"}}},
        // A line whose first pair is empty has no cookie, and what follows is attributes still.
        {"; a=1\n \t;Port=\"443\"; Secure\nb=2", {{"b", "2"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        CAPTURE(std::string(c.text));
        CHECK(Parse(c.text) == c.cookies);
    }
}

TEST_CASE("cookies follow a redirect within a server, and do not follow one out of it") {
    const ScriptedServer other{Answer("200 OK")};
    ScriptedServer server([&](const ScriptedRequest& request) {
        return request.head.starts_with("GET /first")
                   ? Answer("302 Found",
                            "Set-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\nLocation: " + server.Url("/second") + "\r\n")
                   : Answer("302 Found", "Location: " + other.Url() + "\r\n");
    });
    REQUIRE(CallWithCookies(server.Url("/first")) == "ok");
    CHECK(PairsOf(server.Requests().at(1).Header("Cookie")) == Cookies{{"a", "1"}, {"b", "2"}});
    CHECK(other.Requests().at(0).Header("Cookie") == "");

    REQUIRE(HttpCall(server.Url("/first")).Perform() == "ok");
    CHECK(server.Requests().at(3).Header("Cookie") == "");
}

TEST_CASE("with a folder, cookies survive to a second call, and a file that cannot be written fails the call") {
    const CookieFolder folder;
    const ScriptedServer server{Answer("200 OK", "Set-Cookie: a=1\r\n")};
    REQUIRE(CallWithCookies(server.Url()) == "ok");
    REQUIRE(CallWithCookies(server.Url()) == "ok");
    CHECK(server.Requests().at(1).Header("Cookie") == "a=1");

    g_strHttpCookieFolder += L"\\missing";
    CHECK_HAS(CallWithCookies(server.Url()), "5: writing cookie: ");
}

TEST_CASE("a redirect to another port of the host neither forgets nor overwrites the site's file") {
    const CookieFolder folder;
    const ScriptedServer other{Answer("200 OK", "Set-Cookie: b=2\r\n")};
    const ScriptedServer server{Answer("302 Found", "Set-Cookie: a=1\r\nLocation: " + other.Url() + "\r\n")};
    REQUIRE(CallWithCookies(server.Url()) == "ok");
    REQUIRE(CallWithCookies(other.Url()) == "ok");
    CHECK(other.Requests().at(0).Header("Cookie") == "a=1");
    CHECK(PairsOf(other.Requests().at(1).Header("Cookie")) == Cookies{{"a", "1"}, {"b", "2"}});
}

TEST_CASE("a cookie that a server under TLS marks Secure goes out under TLS only, in this call and in later ones") {
    const std::string secure = "https://localhost:" + std::to_string(PeerPort("APACHE_TLS_PORT"));
    const std::string plain = "http://localhost:" + std::to_string(PeerPort("APACHE_PORT"));
    // Another host, whose site key and so whose files are localhost's.
    const std::string otherSecure = "https://127.0.0.1:" + std::to_string(PeerPort("APACHE_TLS_PORT"));
    const std::string otherPlain = "http://127.0.0.1:" + std::to_string(PeerPort("APACHE_PORT"));
    const struct {
        std::string url;
        std::string cookie;
        std::string sentInCall;  // by the call that sets it, after its redirect
        std::string sentLater;
        std::string sentLaterUnderTls;
    } cases[] = {
        {secure + "/echo", "sid=S3cret; Secure; Path=/", "", "", "sid=S3cret"},
        {secure + "/redirect/302?" + plain + "/echo", "sid=S3cret; Secure; Path=/", "", "", "sid=S3cret"},
        {secure + "/redirect/302?" + secure + "/echo", "sid=S3cret; Path=/; secure", "sid=S3cret", "", "sid=S3cret"},
        {secure + "/echo", "sid=open; Path=/", "", "sid=open", "sid=open"},
        {secure + "/echo", "sid=S3cret; Port=\"443\"; Secure", "", "", "sid=S3cret"},
        // Out of TLS the site's file is not read in the call, and under TLS on another host it is.
        {secure + "/redirect/302?" + otherPlain + "/echo", "sid=open; Path=/", "", "sid=open", "sid=open"},
        {secure + "/redirect/302?" + otherSecure + "/echo", "sid=S3cret; Secure", "sid=S3cret", "", "sid=S3cret"},
    };
    for (const auto& c : cases) {
        CAPTURE(c.url);
        CAPTURE(c.cookie);
        const CookieFolder folder;
        CHECK(CookieSentTo(c.url, c.cookie) == c.sentInCall);
        CHECK(CookieSentTo(plain + "/echo") == c.sentLater);
        CHECK(CookieSentTo(secure + "/echo") == c.sentLaterUnderTls);
    }
}

TEST_CASE(
    "a cookie keeps the Secure attribute of its last answer, and a plain answer can neither set nor replace one") {
    const struct {
        const char* earlierFile;  // as the site's one file was written before Secure cookies had their own
        // Under TLS or not, and a Set-Cookie line for each line of the text; a call for each.
        std::vector<std::pair<bool, const char*>> answers;
        std::string sent;  // by name
        std::string sentUnderTls;
    } cases[] = {
        {"", {{true, "sid=1; Secure; Path=/"}}, "", "sid=1"},
        {"", {{true, "a=1; Path=/\nsid=1; SECURE\nb=2"}}, "a=1; b=2", "a=1; b=2; sid=1"},
        {"", {{true, "sid=1;\tsecure\t; Path=/"}}, "", "sid=1"},
        {"", {{true, "sid=1; Priority=High; Partitioned; Secure"}}, "", "sid=1"},
        // An attribute that is not known here, with a value or without, is no cookie's end.
        {"", {{true, "sid=1; Fresh; Secure"}}, "", "sid=1"},
        {"", {{true, "sid=1; Port=\"443\"; Secure"}}, "", "sid=1"},
        {"", {{true, "sid=1; Foo=bar; Secure\na=1; CommentURL=x"}}, "a=1", "a=1; sid=1"},
        {"", {{true, "sid=1; Secure"}, {true, "sid=2"}}, "sid=2", "sid=2"},
        {"", {{true, "sid=1"}, {true, "sid=1; Secure"}}, "", "sid=1"},
        {"", {{true, "sid=1; Secure"}, {false, "sid=x\na=1"}}, "a=1; sid=x", "a=1; sid=1"},
        {"", {{false, "sid=1; Secure\na=1"}}, "a=1", "a=1"},
        {"", {{true, "; sid=1; Secure\na=1"}}, "a=1", "a=1"},
        {"", {{false, "sid=1; Secure; a=1\nb=2"}}, "b=2", "b=2"},
        {"sid=0; a=1", {{true, "sid=1; Secure"}}, "a=1", "a=1; sid=1"},
        {"sid=0; a=1", {{true, "sid=0; Secure"}}, "a=1", "a=1; sid=0"},
        {"sid=0; a=1", {}, "a=1; sid=0", "a=1; sid=0"},
    };
    for (const auto& c : cases) {
        CAPTURE(&c - cases);
        const CookieFolder folder;
        if (*c.earlierFile)
            folder.Write(L"site.com.txt", c.earlierFile);
        for (const auto& [tls, setCookie] : c.answers) {
            CKelHttpConnection connection;
            KeepCookiesOf(connection, "www.site.com", tls);
            CKelStringA line;
            connection.AddCookieLine(line);
            CKelHttpTransaction response;
            SetCookies(response, setCookie);
            KelResult code = KelResult::Ok;
            CKelString text;
            REQUIRE(connection.TakeCookies(response, code, text));
        }
        CHECK(SentBy("www.site.com", false) == c.sent);
        CHECK(SentBy("www.site.com", true) == c.sentUnderTls);
    }
}

TEST_CASE("a pair that the read limit cuts is dropped") {
    const CookieFolder folder;
    for (const size_t end : {8192, 8193}) {
        const std::string value(end - strlen("a=1; b="), 'x');
        folder.Write(L"site.com.txt", "a=1; b=" + value + "; c=3");
        CKelHttpConnection connection;
        KeepCookiesOf(connection, "www.site.com");
        CKelStringA line;
        connection.AddCookieLine(line);
        CHECK(line == (end == 8192 ? "Cookie: a=1; b=" + value + "\r\n" : "Cookie: a=1\r\n").c_str());
    }
}

TEST_CASE(
    "a host that is no plain name, whose key is all public suffix or names a device, names no file, and a tunnel's "
    "request has no cookies") {
    const CookieFolder folder;
    folder.Write(L"sub\\keep", "");
    // Each is the key of a site, or the key that its neighbours would share.
    const wchar_t* const keys[] = {L"shop.co.uk", L"com",      L".co.uk",   L"ltd.uk",    L"wwwevil.com", L"www.co.uk",
                                   L"com0.net",   L"lpt0.org", L"web1.net", L"com10.net", L"com11.net"};
    for (const wchar_t* key : keys)
        folder.Write(key + std::wstring(L".txt"), "a=1");
    const struct {
        const char* host;
        const wchar_t* key;
    } cases[] = {
        {"www.Shop.co.uk", L"shop.co.uk"},
        {"shop.co.uk;.evil.test", nullptr},
        {"shop.co.uk%2f.evil.test", nullptr},
        {"shop.co.uk?.evil.test", nullptr},
        {"sub\\shop.co.uk", nullptr},
        {".shop.co.uk", nullptr},
        {"shop.co.uk.", nullptr},  // the site key of an empty label is another's
        {"evil..co.uk", nullptr},
        // A first label that begins with "www" or "cgi" stays when the rest is only the suffix.
        {"wwwevil.com", L"wwwevil.com"},
        {"www.wwwevil.com", L"wwwevil.com"},
        {"www.co.uk", L"www.co.uk"},
        {"co.uk", nullptr},
        {"ltd.uk", L"ltd.uk"},
        // Windows takes these names for devices, whatever follows them.
        {"con", nullptr},
        {"nul.com", nullptr},
        {"www.Aux.co.uk", nullptr},
        {"com1.net", nullptr},
        {"lpt9.org", nullptr},
        {"prn", nullptr},
        // Only "com" or "lpt" and one digit from 1 to 9 do.
        {"com0.net", L"com0.net"},
        {"lpt0.org", L"lpt0.org"},
        {"web1.net", L"web1.net"},
        {"com10.net", L"com10.net"},
        {"com11.net", L"com11.net"},
    };
    const auto files = [&folder] {
        return std::ranges::count_if(std::filesystem::recursive_directory_iterator(folder.Path()),
                                     [](const auto& entry) { return entry.is_regular_file(); });
    };
    for (const auto& c : cases) {
        CAPTURE(std::string(c.host));
        CKelHttpConnection connection;
        KeepCookiesOf(connection, c.host);
        CKelStringA line;
        connection.AddCookieLine(line);
        CHECK(line == (c.key ? "Cookie: a=1\r\n" : ""));

        CKelHttpTransaction response;
        response.headers.SetAt("set-cookie", "b=2");
        KelResult code = KelResult::Ok;
        CKelString text;
        CHECK(connection.TakeCookies(response, code, text));
        for (const wchar_t* key : keys) {
            const std::wstring file = key + std::wstring(L".txt");
            CHECK(folder.Read(file) == std::string(c.key && key == std::wstring(c.key) ? "a=1; b=2" : "a=1"));
            folder.Write(file, "a=1");
        }
        CHECK(files() == std::size(keys) + 1);
    }
    CHECK_FALSE(std::filesystem::exists(folder.Path(L"sub\\shop.co.uk.txt")));

    CKelHttpConnection connection;
    KeepCookiesOf(connection, "www.shop.co.uk");
    connection.settingUpTunnel = true;
    CKelStringA line;
    connection.AddCookieLine(line);
    CHECK(line.IsEmpty());
}
