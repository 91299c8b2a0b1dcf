// From a URL to its site key.
#include "portable/net/kel-site-key.h"

#include <algorithm>
#include <string_view>

#include "platform/startup-order.h"
#include "portable/base/kel-lock.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-string-util.h"

CTldTable g_tldTable TW_STARTUP(TldTable);

namespace {

CKelCriticalSection g_csTldTable TW_STARTUP(TldTable);

constexpr wchar_t kDialogKey[] = L"{Win32Dlg}";

// Under a country's domain these are part of the suffix without a row in the table.
constexpr std::wstring_view kGenericLabels[] = {L"co",   L"ac",  L"go",   L"or",  L"ne",  L"com", L"edu", L"gov",
                                                L"gouv", L"gob", L"info", L"int", L"mil", L"net", L"org"};

struct Site {
    const wchar_t* prefix;
    CKelString name;
    CKelString suffix = {};
};

CKelString Join(const Site& site, const SiteKeyOptions& options) {
    if (!options.withSuffix)
        return site.name;
    return (options.withScheme ? site.prefix : L"") + site.name + site.suffix;
}

// Removes the last label, with its dot, and returns it.
CKelString TakeLastLabel(CKelString& host) {
    const int dot = host.ReverseFind(L'.');
    CKelString label = host.Mid(dot + 1);
    host = host.Left(std::max(dot, 0));
    return label;
}

bool HasNoSite(const CKelString& url) {
    return KelStartsWith(url, L"about:") || KelStartsWith(url, L"javascript:") || url == L"http://";
}

}  // namespace

// The label names a server of the site, unless the rest is only the suffix: "wwwbank.com" and "www.co.uk" are sites of
// their own.
CKelString CTldTable::WithoutServerLabel(const CKelString& host) const {
    const int dot = host.Find(L'.');
    if (dot < 0 || !(KelStartsWith(host, L"www") || KelStartsWith(host, L"cgi")))
        return host;
    CKelString rest = host.Mid(dot + 1);
    return std::ranges::count(rest.GetView(), L'.') + 1 > CountSuffixLabels(host) ? rest : host;
}

bool CTldTable::IsListed(const CKelString& domain, const CKelString& labels) const {
    const auto* row = m_domains.Lookup(domain);
    return row && row->value.Lookup(labels);
}

int CTldTable::CountSuffixLabels(const CKelString& host) const {
    const auto dots = std::ranges::count(host.GetView(), L'.');
    if (dots == 0)
        return 0;
    CKelString rest = host;
    const CKelString domain = TakeLastLabel(rest);
    const CKelString second = TakeLastLabel(rest);
    if (dots >= 2 && IsListed(domain, second))
        return 2;
    if (dots >= 3 && IsListed(domain, TakeLastLabel(rest) + L'.' + second))
        return 3;
    const bool isGeneric = std::ranges::count(kGenericLabels, second.GetView()) > 0;
    return domain.GetLength() == 2 && (domain == L"us" || isGeneric) ? 2 : 1;
}

void CTldTable::FillOnce() {
    if (const CKelCriticalSectionLock lock(g_csTldTable); m_domains.IsEmpty())
        Fill();
}

CKelString CTldTable::GetSiteKey(const CKelString& url, CUrlParts& parts, const SiteKeyOptions& options) {
    FillOnce();
    if (url == kDialogKey)
        return url;
    CKelString lower = url;
    if (HasNoSite(lower.MakeLower()))
        return {};
    if (CKelString program; GetExeFromUrl(options.keepProgramCase ? url : lower, program))
        return Join({L"exe://", program}, options);
    bool isIpLiteral = false;
    if (!SplitHostUrl(lower, parts, isIpLiteral))
        return Join({L"what://", L"(unparseable)"}, options);
    if (parts.schemeKind == UrlSchemeKind::File)
        return Join({L"file://", L"(file)"}, options);

    Site site = {parts.schemeKind == UrlSchemeKind::Ftp ? L"ftp://" : L"http://", parts.host};
    if (isIpLiteral)
        return Join(site, options);
    CKelString host = WithoutServerLabel(parts.schemeKind == UrlSchemeKind::Other ? parts.path : parts.host);
    for (int labels = CountSuffixLabels(host); labels > 0; --labels)
        site.suffix = L'.' + TakeLastLabel(host) + site.suffix;
    site.name = TakeLastLabel(host);
    if (options.capitalise && !site.name.IsEmpty())
        site.name.SetAt(0, KelCharUpper(site.name[0]));
    return Join(site, options);
}

bool CTldTable::HasOwnLabel(const CKelString& key, const CKelString& host) {
    FillOnce();
    CKelString lower = host;
    if (IsIPLiteral(lower.MakeLower()))
        return true;
    const auto labels = std::ranges::count(key.GetView(), L'.') + 1;
    return !key.IsEmpty() && key[0] != L'.' && labels > CountSuffixLabels(lower);
}

CKelString& GetSiteKey(CKelString& key, const CKelString& url, const SiteKeyOptions& options) {
    CUrlParts parts;
    return GetSiteKeyEx(key, url, parts, options);
}

CKelString& GetSiteKeyEx(CKelString& key, const CKelString& url, CUrlParts& parts, const SiteKeyOptions& options) {
    return key = g_tldTable.GetSiteKey(url, parts, options);
}

bool SiteKeyHasOwnLabel(const CKelString& key, const CKelString& host) {
    return g_tldTable.HasOwnLabel(key, host);
}
