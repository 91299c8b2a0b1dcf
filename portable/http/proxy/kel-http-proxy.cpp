// Finds the proxy for a URL, by the user's auto-config script or fixed proxy.
#include "portable/http/proxy/kel-http-proxy.h"

#include "platform/startup-order.h"
#include "portable/base/kel-lock.h"
#include "portable/collections/kel-map.h"
#include "portable/http/kel-http.h"
#include "portable/http/proxy/kel-pac-evaluator.h"
#include "portable/net/kel-socket.h"
#include "portable/net/kel-url-parts.h"
#include "portable/net/kel-url.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-string-util.h"
#include "windows/SafeRegKey.h"

CKelHttpProxySettings g_HttpProxySettings TW_STARTUP(HttpProxySettings);

namespace {

constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr std::wstring_view kProxyKeyword = L"proxy ";

// An empty host means direct.
struct Proxy {
    CKelStringA host;
    int32_t port = 0;
};

// The lock guards the other three.
CKelLock g_lockHttpProxy TW_STARTUP(HttpProxyDiscovery);
CKelStringA g_strPacScript TW_STARTUP(HttpProxyDiscovery);
CKelMap<CKelStringA, CKelStringA> g_mapPacProxyHost TW_STARTUP(HttpProxyDiscovery);
CKelMap<CKelStringA, int32_t> g_mapPacProxyPort TW_STARTUP(HttpProxyDiscovery);

CKelString ReadSetting(const wchar_t* name) {
    CKelString value;
    KelRegReadString(value, HKEY_CURRENT_USER, kInternetSettings, name);
    return value;
}

bool IsFixedProxyEnabled() {
    DWORD enabled = 0;
    KelRegReadDword(enabled, HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable");
    return enabled != 0;
}

// The entry at `position` of a list joined by ';', without the blanks around it.
CKelString TakeEntry(const CKelString& list, int& position) {
    CKelString entry;
    wchar_t delimiter = 0;
    UrlNextToken(L";", list, 0, position, entry, delimiter);
    return entry.Trim();
}

// False, with `proxy` as it was, for a text that is not "host:port".
bool ParseAddress(const CKelString& address, Proxy& proxy) {
    const int colon = address.Find(L':');
    if (colon <= 0)
        return false;
    proxy.host = CKelStringA(address.Left(colon));
    proxy.port = static_cast<uint16_t>(KelStrToL(address.Mid(colon + 1), nullptr, 10));
    return true;
}

bool FetchScript(const CKelString& scriptUrl, KelResult& code, CKelString& text) {
    CKelHttpRequestOptions options;
    options.url = scriptUrl;
    options.useProxy = false;
    CKelHttpTransaction transaction;
    if (!KelHttpPerform(transaction, options, "GET", nullptr, code, text))
        return KelFailIn(L"auto-proxy read: ", text);
    g_strPacScript = transaction.body.text;
    return true;
}

bool AskScript(const CKelStringA& host, const CKelStringA& url, CKelStringA& answer, KelResult& code,
               CKelString& text) {
    CKelPacEvaluator evaluator;
    CKelString error;
    if (!evaluator.Load(g_strPacScript, error))
        return KelFail(code, text, KelResult::BadInput, L"auto-proxy parsing: " + error);
    return evaluator.FindProxy(host, url, answer, error) ||
           KelFail(code, text, KelResult::BadInput, L"auto-proxy computing: " + error);
}

bool Responds(const Proxy& proxy) {
    CKelSocket probe;
    KelResult code = KelResult::Ok;
    CKelString text;
    return probe.Connect(proxy.host, proxy.port, false, code, text);
}

// Takes the first entry that is direct, or a proxy that accepts a connection.
bool ChooseFromAnswer(const CKelString& answer, int32_t targetPort, Proxy& proxy, KelResult& code, CKelString& text) {
    for (int position = 0; position < answer.GetLength();) {
        const CKelString entry = TakeEntry(answer, position);
        if (KelStartsWithNoCase(entry, L"direct"))
            return true;
        if (!KelStartsWithNoCase(entry, kProxyKeyword.data()))
            continue;
        const CKelString address = entry.Mid(kProxyKeyword.size()).TrimLeft();
        Proxy candidate;
        if (!ParseAddress(address, candidate))
            candidate = {CKelStringA(address), targetPort};
        if (Responds(candidate)) {
            proxy = candidate;
            return true;
        }
    }
    return KelFail(code, text, KelResult::BadInput, L"none of proxies respond: " + answer);
}

bool FindByScript(const CKelString& scriptUrl, const CKelStringA& host, int32_t port, const CKelStringA& url,
                  Proxy& proxy, KelResult& code, CKelString& text) {
    const CKelLockGuard guard(g_lockHttpProxy);
    if (g_strPacScript.IsEmpty() && !FetchScript(scriptUrl, code, text))
        return false;
    const auto* knownHost = g_mapPacProxyHost.Lookup(host);
    const auto* knownPort = g_mapPacProxyPort.Lookup(host);
    if (knownHost && knownPort) {
        proxy = {knownHost->value, knownPort->value};
        return true;
    }
    CKelStringA answer;
    if (!AskScript(host, url, answer, code, text) || !ChooseFromAnswer(CKelString(answer), port, proxy, code, text))
        return false;
    g_mapPacProxyHost.SetAt(host, proxy.host);
    g_mapPacProxyPort.SetAt(host, proxy.port);
    return true;
}

// Looks the URL's scheme up in a list of "scheme=address" entries.
bool FindSchemeEntry(const CKelString& list, const CKelStringA& url, CKelString& address) {
    CKelUrl cracked;
    const CKelString start = CKelString(cracked.Crack(CKelString(url)) ? cracked.GetSchemeName() : L"http") + L'=';
    for (int position = 0; position < list.GetLength();) {
        const CKelString entry = TakeEntry(list, position);
        if (KelStartsWithNoCase(entry, start)) {
            address = entry.Mid(start.GetLength());
            return true;
        }
    }
    return false;
}

bool FindFixed(const CKelString& setting, const CKelStringA& url, Proxy& proxy, KelResult& code, CKelString& text) {
    CKelString address = setting;
    if (setting.Find(L'=') >= 0 && !FindSchemeEntry(setting, url, address))
        return true;
    return ParseAddress(address, proxy) ||
           KelFail(code, text, KelResult::BadInput, L"cannot parse found proxy " + address);
}

bool KelGetProxyForUrlImpl(const CKelStringA& host, int32_t port, const CKelStringA& url, Proxy& proxy, KelResult& code,
                           CKelString& text) {
    const CKelString scriptUrl = ReadSetting(L"AutoConfigURL");
    if (!scriptUrl.IsEmpty())
        return FindByScript(scriptUrl, host, port, url, proxy, code, text);
    const CKelString fixed = ReadSetting(L"ProxyServer");
    return fixed.IsEmpty() || !IsFixedProxyEnabled() || FindFixed(fixed, url, proxy, code, text);
}

}  // namespace

bool KelGetProxyForUrl(const CKelStringA& host, int32_t port, const CKelStringA& url, CKelStringA& proxyHost,
                       int32_t& proxyPort, CKelStringA&, CKelStringA&, KelResult& code, CKelString& text) {
    Proxy proxy;
    const bool found = KelGetProxyForUrlImpl(host, port, url, proxy, code, text);
    proxyHost = proxy.host;
    proxyPort = proxy.port;
    return found;
}
