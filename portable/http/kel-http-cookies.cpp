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
// The attributes that browsers know, and two older ones. One taken for a cookie would take the Secure after it from
// its own cookie.
constexpr const char* kAttributes[] = {"path",     "domain",  kSecure,    "comment",  "max-age",    "version",
                                       "httponly", "expires", "samesite", "priority", "partitioned"};

// The name of an attribute in lower case, without the blanks that a token keeps before its '=' or ';'. Empty for the
// name of a cookie.
CKelStringA AttributeOf(const CKelStringA& name) {
    CKelStringA bare(KelHttpWithoutBlanks(name.GetView()));
    bare.MakeLower();
    return std::ranges::count(kAttributes, bare.GetView()) > 0 ? bare : CKelStringA();
}

struct Cookie {
    CKelStringA name;
    CKelStringA value;
    bool secure = false;  // for TLS only
};

// The attributes after a cookie are its own, up to the next cookie: the Set-Cookie headers of a response come joined.
// A name without a value, which may be an attribute that is not known here, takes a Secure after it together with the
// cookie before it.
CKelArray<Cookie> CookiesIn(const CKelStringA& text) {
    CKelArray<Cookie> cookies;
    int position = 0;
    bool ended = false;
    const auto next = [&](bool splitAtEquals) { return KelHttpNextCookieToken(text, position, splitAtEquals, ended); };
    int32_t owner = -1;  // none, or a pair without a name, which is no cookie
    while (!ended) {
        CKelStringA name = next(true);
        if (name == ";")
            continue;
        const CKelStringA separator = name == "=" ? std::exchange(name, {}) : next(true);
        const CKelStringA value = separator == "=" ? next(false) : CKelStringA();
        const CKelStringA attribute = AttributeOf(name);
        if (!attribute.IsEmpty()) {
            for (int32_t i = owner; i >= 0 && i < cookies.GetCount() && attribute == kSecure; ++i)
                cookies[i].secure = true;
        } else if (ended && separator != "=") {
            break;  // a name that ends the text alone is no cookie
        } else if (name.IsEmpty()) {
            owner = -1;
        } else {
            const int32_t added = cookies.Add({name, value == ";" ? CKelStringA() : value});
            if (separator == "=" || owner < 0)
                owner = added;
        }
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
    for (const Cookie& cookie : CookiesIn(bytes))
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
    for (const Cookie& cookie : CookiesIn(text))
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
    for (const Cookie& cookie : CookiesIn(response.GetHeader("set-cookie"))) {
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
