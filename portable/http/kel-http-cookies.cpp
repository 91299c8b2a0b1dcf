// Reads Set-Cookie texts, and keeps a site's cookies in its file.
#include "portable/http/kel-http-cookies.h"

#include "platform/startup-order.h"
#include "portable/collections/kel-array.h"
#include "portable/file/kel-file.h"
#include "portable/http/kel-http-connection.h"
#include "portable/net/kel-site-key.h"

CKelString g_strHttpCookieFolder TW_STARTUP(HttpCookieFolder);

namespace {

constexpr int32_t kFileReadLimit = 8192;

constexpr char kSecure[] = "secure";
// The attributes that browsers know, and two older ones. None is ever a cookie, not even in a file.
constexpr const char* kAttributes[] = {"path",     "domain",  kSecure,    "comment",  "max-age",    "version",
                                       "httponly", "expires", "samesite", "priority", "partitioned"};

// The name of an attribute in lower case, without the blanks that a token keeps before its '=' or ';'. Empty for the
// name of a cookie.
CKelStringA AttributeOf(const CKelStringA& name) {
    CKelStringA bare(KelHttpWithoutBlanks(name.GetView()));
    bare.MakeLower();
    return std::ranges::count(kAttributes, bare.GetView()) > 0 ? bare : CKelStringA();
}

struct Pair {
    CKelStringA name;
    CKelStringA value;
    bool alone = false;  // without '=', at the end of the text
};

// The pairs between the semicolons of a text, the empty ones left out.
CKelArray<Pair> PairsIn(const CKelStringA& text) {
    CKelArray<Pair> pairs;
    int position = 0;
    bool ended = false;
    const auto next = [&](bool splitAtEquals) { return KelHttpNextCookieToken(text, position, splitAtEquals, ended); };
    while (!ended) {
        CKelStringA name = next(true);
        if (name == ";" || (ended && name.IsEmpty()))
            continue;
        const CKelStringA separator = name == "=" ? std::exchange(name, {}) : next(true);
        const CKelStringA value = separator == "=" ? next(false) : CKelStringA();
        pairs.Add({name, value == ";" ? CKelStringA() : value, ended && separator != "="});
    }
    return pairs;
}

struct Cookie {
    CKelStringA name;
    CKelStringA value;
    bool secure = false;  // for TLS only
};

// A pair without a name, or named as an attribute, is no cookie, and neither is a name that ends the text alone.
bool IsCookie(const Pair& pair) {
    return !pair.name.IsEmpty() && !pair.alone && AttributeOf(pair.name).IsEmpty();
}

// Each Set-Cookie line of an answer is one cookie, its first pair, and the rest are that cookie's attributes, so that
// no attribute, known here or not, takes a Secure from its cookie. A line whose first pair is empty has no cookie, or
// an attribute would become one.
CKelArray<Cookie> SetCookiesIn(const CKelStringA& header) {
    CKelArray<Cookie> cookies;
    for (std::string_view rest = header.GetView(); !rest.empty();) {
        const size_t end = std::min(rest.find(kKelHttpSetCookieSeparator), rest.size());
        const std::string_view line = rest.substr(0, end);
        const CKelArray<Pair> pairs = PairsIn(CKelStringA(line));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (pairs.GetCount() == 0 || !IsCookie(pairs[0]) ||
            KelHttpWithoutBlanks(line.substr(0, line.find(';'))).empty())
            continue;
        Cookie cookie{pairs[0].name, pairs[0].value};
        for (int32_t i = 1; i < pairs.GetCount(); ++i)
            cookie.secure = cookie.secure || AttributeOf(pairs[i].name) == kSecure;
        cookies.Add(cookie);
    }
    return cookies;
}

// A file holds a Cookie line's pairs, each of them a cookie.
CKelArray<Cookie> FileCookiesIn(const CKelStringA& text) {
    CKelArray<Cookie> cookies;
    for (const Pair& pair : PairsIn(text)) {
        if (IsCookie(pair))
            cookies.Add({pair.name, pair.value});
    }
    return cookies;
}

void Store(const CKelStringA& name, const CKelStringA& value, CKelHttpFields& jar, bool& changed) {
    CKelStringA& stored = jar[name];
    if (stored.GetView() != value.GetView()) {
        stored = value;
        changed = true;
    }
}

// A name is in one of the two maps at most, and a cookie that moves changes both files.
void Keep(const Cookie& cookie, CKelHttpFields& kept, bool& keptChanged, CKelHttpFields& other, bool& otherChanged) {
    Store(cookie.name, cookie.value, kept, keptChanged);
    if (other.RemoveKey(cookie.name))
        keptChanged = otherChanged = true;
}

// Labels of letters, digits, '-' and '_', joined by '.', which cannot end a host or a site key early. An empty label
// would lend the host the key of its neighbours: "shop.co.uk." and "evil.co.uk." both have "uk.".
bool IsPlainHost(const CKelStringA& host) {
    const std::string_view name = host.GetView();
    return !name.empty() && !name.starts_with('.') && !name.ends_with('.') && name.find("..") == name.npos &&
           std::ranges::all_of(name, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.';
           });
}

// Windows opens a device for such a name, whatever follows it after a dot.
bool IsDeviceName(const CKelString& key) {
    constexpr std::wstring_view kDevices[] = {L"con", L"prn", L"aux", L"nul"};
    constexpr std::wstring_view kNumberedDevices[] = {L"com", L"lpt"};  // followed by a digit from 1 to 9
    CKelString name(key.GetView().substr(0, key.GetView().find(L'.')));
    const std::wstring_view lower = name.MakeLower().GetView();
    const auto isNumbered = [lower](std::wstring_view device) {
        return lower.size() == device.size() + 1 && lower.starts_with(device) && lower.back() >= L'1' &&
               lower.back() <= L'9';
    };
    return std::ranges::count(kDevices, lower) > 0 || std::ranges::any_of(kNumberedDevices, isNumbered);
}

// Empty when the host has no file. A server chooses the host by a redirect, and must choose neither the folder nor
// another site's file with it: the site key would stop at a character such as ';', or at an escaped '/', and a key
// without a label of the host's own is its neighbours' too. The cookies that a server marked Secure have a file of
// their own, read under TLS only, whose '+' no plain host holds.
CKelString CookieFileOf(const CKelStringA& host, bool secure) {
    if (!IsPlainHost(host))
        return {};
    CKelString key;
    GetSiteKey(key, L"http://" + CKelString(host), {.withSuffix = true});
    if (!SiteKeyHasOwnLabel(key, CKelString(host)) || IsDeviceName(key))
        return {};
    return g_strHttpCookieFolder + L"\\" + key + (secure ? L"+secure.txt" : L".txt");
}

// The file's cookies go to `jar`, and leave `other`.
void LoadCookieFile(const CKelString& path, CKelHttpFields& jar, CKelHttpFields& other) {
    CKelStringA bytes;
    KelResult code = KelResult::Ok;
    CKelString text;
    // The byte after the limit tells whether the last pair is whole.
    if (path.IsEmpty() || !KelReadFileToString(path, kFileReadLimit + 1, bytes, code, text))
        return;
    if (bytes.GetLength() > kFileReadLimit)
        bytes = bytes.Left(bytes.ReverseFind(';'));
    bool changed = false;
    for (const Cookie& cookie : FileCookiesIn(bytes))
        Keep(cookie, jar, changed, other, changed);
}

bool SaveCookieFile(const CKelString& path, const CKelHttpFields& jar, KelResult& code, CKelString& text) {
    if (path.IsEmpty())
        return true;
    CKelStringA pairs;
    KelHttpCookieHeaderText(jar, pairs);
    return KelWriteFileFromString(path, pairs, code, text) || KelFailIn(L"writing cookie: ", text);
}

}  // namespace

CKelStringA KelHttpNextCookieToken(const CKelStringA& text, int& position, bool splitAtEquals, bool& ended) {
    const std::string_view all = text.GetView();
    const size_t start = std::min(all.find_first_not_of(" \t", position), all.size());
    ended = start == all.size();
    const size_t end =
        ended ? start : std::clamp(all.find_first_of(splitAtEquals ? ";=" : ";", start), start + 1, all.size());
    position = static_cast<int>(end);
    return CKelStringA(all.substr(start, end - start));
}

void KelHttpParseSetCookie(const CKelStringA& text, CKelHttpFields& jar, bool& changed) {
    for (const Cookie& cookie : SetCookiesIn(text))
        Store(cookie.name, cookie.value, jar, changed);
}

// The request for a tunnel is the proxy's to read and to answer, and the cookies are the server's.
bool CKelHttpConnection::UsesCookies() const {
    return useCookies && !settingUpTunnel;
}

bool CKelHttpConnection::UsesCookieFiles() const {
    return keepCookiesInFiles && !g_strHttpCookieFolder.IsEmpty();
}

void CKelHttpConnection::AddCookieLine(CKelStringA& lines) {
    if (!UsesCookies())
        return;
    if (UsesCookieFiles() && cookieFileHost.CompareNoCase(current.host) != 0) {
        cookieFileHost = current.host;
        LoadCookieFile(CookieFileOf(current.host, false), cookies, secureCookies);
        // Read last, so that a cookie of a plain answer does not take the place of one that a server marked Secure.
        if (current.ssl)
            LoadCookieFile(CookieFileOf(current.host, true), secureCookies, cookies);
    }
    CKelStringA pairs;
    KelHttpCookieHeaderText(cookies, pairs);
    if (current.ssl)
        KelHttpCookieHeaderText(secureCookies, pairs);
    if (!pairs.IsEmpty())
        lines += "Cookie: " + pairs + "\r\n";
}

bool CKelHttpConnection::TakeCookies(const CKelHttpTransaction& response, KelResult& code, CKelString& text) {
    if (!UsesCookies())
        return true;
    bool changed = false;
    bool secureChanged = false;
    for (const Cookie& cookie : SetCookiesIn(response.GetHeader("set-cookie"))) {
        if (!cookie.secure)
            Keep(cookie, cookies, changed, secureCookies, secureChanged);
        // Browsers drop a Secure cookie of a plain answer. Kept with the others it would go out in the clear, and
        // this connection has not read the file of the Secure ones, which it would overwrite.
        else if (current.ssl)
            Keep(cookie, secureCookies, secureChanged, cookies, changed);
    }
    const auto fileOf = [&](bool secure) {
        return UsesCookieFiles() ? CookieFileOf(current.host, secure) : CKelString();
    };
    return (!changed || SaveCookieFile(fileOf(false), cookies, code, text)) &&
           (!secureChanged || SaveCookieFile(fileOf(true), secureCookies, code, text));
}
