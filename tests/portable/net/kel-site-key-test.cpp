// Site keys and the splitter under them.
#include "portable/net/kel-site-key.h"

#include "tests/support/test.h"

namespace {

CKelString KeyOf(const wchar_t* url, const SiteKeyOptions& options) {
    CKelString key = L"stale";
    return GetSiteKey(key, url, options);
}

CKelString Split(const wchar_t* url, const UrlSplitOptions& options) {
    CUrlParts parts;
    if (!parts.Split(url, options))
        return L"failed";
    CKelString text = KelFormat(L"%d", parts.port);
    for (const CKelString& field : {parts.scheme, parts.user, parts.password, parts.host, parts.path, parts.parameters,
                                    parts.query, parts.fragment})
        text += L'|' + field;
    return text;
}

}  // namespace

TEST_CASE("a site key is the registered name with its public suffix") {
    const struct {
        const wchar_t* url;
        const wchar_t* key;
    } cases[] = {
        {L"HTTPS://u:p@WWW.Name.com:8443/a.b?c", L"http://name.com"},
        {L"ftps://a.b.name.de", L"ftp://name.de"},
        {L"http://www.name.co.uk", L"http://name.co.uk"},
        {L"http://a.name.ltd.uk", L"http://name.ltd.uk"},
        {L"http://www2.ltd.uk", L"http://www2.ltd.uk"},  // whose first label would leave only the suffix
        {L"http://wwwbank.com", L"http://wwwbank.com"},
        {L"http://www.com", L"http://www.com"},
        {L"http://cgi.co.uk", L"http://cgi.co.uk"},
        {L"http://www.wwwbank.com", L"http://wwwbank.com"},
        {L"http://name.zgrad.ru", L"http://name.zgrad.ru"},
        {L"http://name.ny.us", L"http://name.ny.us"},
        {L"http://name.co.com", L"http://co.com"},
        {L"http://a.name.users.tarnwick.com", L"http://name.users.tarnwick.com"},
        {L"http://%4Eame.org", L"http://name.org"},
        {L"http://wwwhost", L"http://wwwhost"},
        {L"cgi.name.com.au", L"http://name.com.au"},
        {L"http://127.1.2.3:81/", L"http://127.1.2.3"},
        {L"http://127.0.0.1", L"http://localhost"},
        {L"file:///C:/x", L"file://(file)"},
        {L"C:\\x", L"file://(file)"},
        {L"mailto:x", L"what://(unparseable)"},
        {L"http://h:x/", L"what://(unparseable)"},
        {L"EXE:// Edit.exe/abc", L"exe://edit.exe"},
        {L"exe://\"C:\\My Tools\\Edit.exe\" /x", L"exe://edit"},
        {L"{Win32Dlg}", L"{Win32Dlg}"},
        {L"about:blank", L""},
        {L"JavaScript:x", L""},
        {L"HTTP://", L""},
    };
    for (const auto& c : cases)
        CHECK(KeyOf(c.url, {.withSuffix = true, .withScheme = true}) == c.key);
}

TEST_CASE("the options choose the key's form") {
    CHECK(KeyOf(L"http://www.name.com", {.withSuffix = true}) == L"name.com");
    CHECK(KeyOf(L"http://www.name.com", {.withScheme = true, .capitalise = true}) == L"Name");
    CHECK(KeyOf(L"http://cafe", {.capitalise = true}) == L"cafe");
    CHECK(KeyOf(L"exe://eDit.exe", {.capitalise = true, .keepProgramCase = true}) == L"eDit.exe");
}

TEST_CASE("a URL is split at its delimiters, and unescaped as far as asked") {
    CHECK(Split(L"ftp://u:p:q@h:21/a/b;c?d;e#f?g", {}) == L"21|ftp|u|p:q|h|a/b|c|d;e|f?g");
    CHECK(Split(L"http://h?a@b", {}) == L"-1|http|||h|||a@b|");
    CHECK(Split(L"http://h/%41?%42", {.unescape = true}) == L"-1|http|||h|A||%42|");
    CHECK(Split(L"http://h/%41?%42", {.unescape = true, .unescapeAll = true}) == L"-1|http|||h|A||B|");
    CHECK(Split(L"other://h/?%41", {.unescape = true}) == L"-1|other||||h/?A|||");
    CHECK(Split(L"h.x/a", {}) == L"-1|||||h.x/a|||");
    CHECK(Split(L"h.x/a", {.defaultScheme = L"http", .hostlessIsPath = true}) == L"-1|http|||h.x|a|||");
    CHECK(Split(L"dir/a", {.defaultScheme = L"http", .hostlessIsPath = true}) == L"-1|||||dir/a|||");
    CHECK(Split(L"About:Blank", {}) == L"failed");
}

TEST_CASE("address literals are known by their characters and groups") {
    for (const wchar_t* text : {L"1", L"1.2.3.999", L"[::1]", L"1:2:3:4:5:6:7:8", L"::ffff:1.2.3.4"})
        CHECK_MESSAGE(IsIPLiteral(text), text);
    for (const wchar_t* text : {L"", L"a", L"1.2.3.4.5", L"1:2:3:4:5:6:7:8:9", L"1.2.3.4:5", L"::g", L"[::1"})
        CHECK_MESSAGE(!IsIPLiteral(text), text);
}
