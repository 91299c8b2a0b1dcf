// Reads Set-Cookie texts, and keeps a site's cookies in its file.
#include "portable/http/kel-http-cookies.h"

#include "platform/startup-order.h"
#include "portable/file/kel-file.h"
#include "portable/http/kel-http-connection.h"
#include "portable/net/kel-site-key.h"

CKelString g_strHttpCookieFolder TW_STARTUP(HttpCookieFolder);

namespace {

constexpr int32_t kFileReadLimit = 8192;

constexpr const char* kAttributes[] = {"path",     "domain", "comment", "max-age", "version",
                                       "httponly", "secure", "expires", "samesite"};

void Store(const CKelStringA& name, const CKelStringA& value, CKelHttpFields& jar, bool& changed) {
    if (name.IsEmpty() ||
        std::ranges::any_of(kAttributes, [&](const char* known) { return name.CompareNoCase(known) == 0; }))
        return;
    CKelStringA& stored = jar[name];
    if (stored.GetView() != value.GetView()) {
        stored = value;
        changed = true;
    }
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
// without a label of the host's own is its neighbours' too.
CKelString CookieFileOf(const CKelStringA& host) {
    if (!IsPlainHost(host))
        return {};
    CKelString key;
    GetSiteKey(key, L"http://" + CKelString(host), {.withSuffix = true});
    if (!SiteKeyHasOwnLabel(key, CKelString(host)) || IsDeviceName(key))
        return {};
    return g_strHttpCookieFolder + L"\\" + key + L".txt";
}

void LoadCookieFile(const CKelString& path, CKelHttpFields& jar) {
    CKelStringA bytes;
    KelResult code = KelResult::Ok;
    CKelString text;
    // The byte after the limit tells whether the last pair is whole.
    if (path.IsEmpty() || !KelReadFileToString(path, kFileReadLimit + 1, bytes, code, text))
        return;
    if (bytes.GetLength() > kFileReadLimit)
        bytes = bytes.Left(bytes.ReverseFind(';'));
    bool changed = false;
    KelHttpParseSetCookie(bytes, jar, changed);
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
    int position = 0;
    bool ended = false;
    const auto next = [&](bool splitAtEquals) { return KelHttpNextCookieToken(text, position, splitAtEquals, ended); };
    while (!ended) {
        CKelStringA name = next(true);
        if (name == ";")
            continue;
        const CKelStringA separator = name == "=" ? std::exchange(name, {}) : next(true);
        if (ended)
            return;
        const CKelStringA value = separator == "=" ? next(false) : separator;
        Store(name, value == ";" ? CKelStringA() : value, jar, changed);
    }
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
        LoadCookieFile(CookieFileOf(current.host), cookies);
    }
    CKelStringA pairs;
    KelHttpCookieHeaderText(cookies, pairs);
    if (!pairs.IsEmpty())
        lines += "Cookie: " + pairs + "\r\n";
}

bool CKelHttpConnection::TakeCookies(const CKelHttpTransaction& response, KelResult& code, CKelString& text) {
    bool changed = false;
    if (UsesCookies())
        KelHttpParseSetCookie(response.GetHeader("set-cookie"), cookies, changed);
    const CKelString path = changed && UsesCookieFiles() ? CookieFileOf(current.host) : CKelString();
    if (path.IsEmpty())
        return true;
    CKelStringA pairs;
    KelHttpCookieHeaderText(cookies, pairs);
    return KelWriteFileFromString(path, pairs, code, text) || KelFailIn(L"writing cookie: ", text);
}
