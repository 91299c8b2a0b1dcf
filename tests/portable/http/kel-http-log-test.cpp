// What the log leaves of a URL's user name and password, wherever in a line the URL stands.
#include "portable/http/kel-http-log.h"

#include "tests/support/test.h"

TEST_CASE("a URL in a line loses its user name and password as far as the URL parser would read them") {
    const struct {
        const wchar_t* line;
        const wchar_t* logged;
    } cases[] = {
        {L"ERR='bad URL: ftp://u:secret@h/' 0", L"ERR='bad URL: ftp://...@h/' 0"},
        {L"http://u:p@ss w@h/a@b", L"http://...@h/a@b"},  // up to the last '@' before the path
        {L"1://u:secret@h", L"1://...@h"},
        {L"bad URL: ftp:u:secret@h h=[x@y|]", L"bad URL: ftp:...@h h=[x@y|]"},  // without "//", up to its word's end
        {L":u:secret@h", L":...@h"},                                            // the parser's scheme may be empty
        {L"mai%:o:\x1D@b.", L"mai%:...@b."},                                    // or hold any character
        {L"Server says: Found (code 302) x@y", L"Server says: Found (code 302) x@y"},
        {L"CReq-> host:80 GET /a:b@c", L"CReq-> host:80 GET /a:b@c"},
        {L"location=http://u@h|link=http://u:secret@h/", L"location=http://...@h|link=http://...@h/"},  // no path
    };
    for (const auto& c : cases) {
        CAPTURE(Printable(c.line));
        CHECK(KelHttpMaskUrlCredentials(c.line) == c.logged);
    }
}
