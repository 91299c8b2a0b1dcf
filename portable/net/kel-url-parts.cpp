// The string-based URL splitter.
#include "portable/net/kel-url-parts.h"

#include <algorithm>
#include <string_view>

#include "portable/file/kel-path.h"
#include "portable/net/kel-url.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-string-util.h"

namespace {

constexpr struct {
    const wchar_t* name;
    UrlSchemeId id;
    UrlSchemeKind kind;
} kSchemes[] = {
    {L"http", UrlSchemeId::Http, UrlSchemeKind::Web},  {L"https", UrlSchemeId::Https, UrlSchemeKind::Web},
    {L"ftp", UrlSchemeId::Ftp, UrlSchemeKind::Ftp},    {L"ftps", UrlSchemeId::Ftps, UrlSchemeKind::Ftp},
    {L"file", UrlSchemeId::File, UrlSchemeKind::File}, {L"moz-proxy", UrlSchemeId::MozProxy, UrlSchemeKind::Web},
};

constexpr int kHttpPort = 80;
constexpr int kMaxIPv4Dots = 3;
constexpr int kMaxIPv6Groups = 8;
constexpr std::wstring_view kExePrefix = L"exe://";

// Without the separator, all of `text` is `before`, `after` is left alone and the result is false.
bool SplitAt(wchar_t separator, const CKelString& text, CKelString& before, CKelString& after) {
    const int at = text.Find(separator);
    if (at >= 0)
        after = text.Mid(at + 1);
    before = at >= 0 ? text.Left(at) : text;
    return at >= 0;
}

bool TakeScheme(CUrlParts& parts, CKelString& rest) {
    const int colon = rest.Find(L':');
    if (KelIsLocalFilePath(rest)) {
        parts.SetScheme(L"file");
    } else if (colon >= 0) {
        if (rest.Mid(colon + 1, 2) != L"//")
            return false;
        parts.SetScheme(rest.Left(colon));
        rest = rest.Mid(colon + 3);
    }
    return true;
}

bool HasAuthority(const CUrlParts& parts, const UrlSplitOptions& options) {
    if (parts.scheme.IsEmpty())
        return options.defaultScheme || options.hostlessIsPath;
    return parts.schemeKind == UrlSchemeKind::Web || parts.schemeKind == UrlSchemeKind::Ftp;
}

CKelString UnescapeUpToParameters(const CKelString& text) {
    const int end = text.FindOneOf(L";?#");
    return end < 0 ? UrlUnescape(text) : UrlUnescape(text.Left(end + 1)) + text.Mid(end + 1);
}

bool SplitFromAuthority(CUrlParts& parts, const CKelString& text) {
    int position = 0;
    CKelString token;
    wchar_t delimiter = 0;
    if (UrlNextToken(L"@/;?#", text, L'@', position, token, delimiter))
        SplitAt(L':', token, parts.user, parts.password);

    UrlNextToken(L"/;?#", text, 0, position, token, delimiter);
    if (CKelString port; SplitAt(L':', token, parts.host, port)) {
        const wchar_t* end = nullptr;
        parts.port = KelStrToL(port, &end, 10);
        if (end == port.GetString())
            return false;
    }

    if (delimiter == L'/')
        UrlNextToken(L";?#", text, 0, position, parts.path, delimiter);
    if (delimiter == L';')
        UrlNextToken(L"?#", text, 0, position, parts.parameters, delimiter);
    if (delimiter == L'?')
        UrlNextToken(L"#", text, 0, position, parts.query, delimiter);
    if (delimiter == L'#')
        parts.fragment = text.Mid(position);
    return true;
}

void CompleteWithoutScheme(CUrlParts& parts, const UrlSplitOptions& options) {
    if (options.hostlessIsPath && parts.host.Find(L'.') < 0 && parts.port == CUrlParts::kNoPort) {
        parts.path = parts.path.IsEmpty() ? parts.host : parts.host + L'/' + parts.path;
        parts.host.Empty();
    }
    if (!parts.host.IsEmpty())
        parts.scheme = options.defaultScheme;
}

}  // namespace

void CUrlParts::SetScheme(const CKelString& name) {
    scheme = name;
    schemeId = UrlSchemeId::Other;
    schemeKind = UrlSchemeKind::Other;
    for (const auto& row : kSchemes) {
        if (name.CompareNoCase(row.name) == 0) {
            schemeId = row.id;
            schemeKind = row.kind;
        }
    }
}

bool CUrlParts::Split(const CKelString& url, const UrlSplitOptions& options) {
    CKelString rest = url;
    Reset();
    if (rest.IsEmpty() || rest.CompareNoCase(L"about:blank") == 0 || !TakeScheme(*this, rest))
        return false;
    const bool hasAuthority = HasAuthority(*this, options);
    unescaped = options.unescape;
    if (unescaped)
        rest = hasAuthority && !options.unescapeAll ? UnescapeUpToParameters(rest) : UrlUnescape(rest);
    if (!hasAuthority)
        path = rest;
    else if (!SplitFromAuthority(*this, rest))
        return false;
    else if (scheme.IsEmpty())
        CompleteWithoutScheme(*this, options);
    split = true;
    return true;
}

bool SplitHostUrl(const CKelString& url, CUrlParts& parts, bool& isIpLiteral) {
    isIpLiteral = false;
    if (!parts.Split(url, {.unescape = true}))
        return false;
    isIpLiteral = IsIPLiteral(parts.host.MakeLower());
    if (parts.host == L"127.0.0.1")
        parts.host = L"localhost";
    if (parts.port <= 0 && (parts.schemeKind == UrlSchemeKind::Web || parts.schemeId == UrlSchemeId::Other))
        parts.port = kHttpPort;
    return true;
}

bool UrlNextToken(const wchar_t* delimiters, const CKelString& text, wchar_t required, int& position, CKelString& token,
                  wchar_t& delimiter) {
    const int end = position < text.GetLength() ? KelFindOneOf(text, delimiters, position, false) : -1;
    const wchar_t found = end < 0 ? 0 : text[end];
    if (required != 0 && found != required)
        return false;
    token = end < 0 ? text.Mid(position) : text.Mid(position, end - position);
    position = end < 0 ? text.GetLength() : end + 1;
    delimiter = found;
    return true;
}

bool IsIPv4Literal(const wchar_t* units, int count) {
    if (!units || count <= 0)
        return false;
    const std::wstring_view text(units, count);
    return text.find_first_not_of(L"0123456789.") == text.npos && std::ranges::count(text, L'.') <= kMaxIPv4Dots;
}

bool IsIPv6Literal(const CKelString& text) {
    std::wstring_view rest = text.GetView();
    if (rest.size() < 2)
        return false;
    if (rest.front() == L'[' && rest.back() == L']')
        rest = rest.substr(1, rest.size() - 2);
    for (int groups = 0; groups < kMaxIPv6Groups; ++groups) {
        const std::wstring_view group = rest.substr(0, rest.find(L':'));
        const bool isHex = std::ranges::all_of(group, [](wchar_t unit) { return KelDigitValue(unit) < 16; });
        if (group.size() == rest.size())
            return isHex || IsIPv4Literal(group.data(), static_cast<int>(group.size()));
        if (!isHex)
            return false;
        rest.remove_prefix(group.size() + 1);
    }
    return false;
}

bool IsIPLiteral(const CKelString& text) {
    return IsIPv4Literal(text, text.GetLength()) || IsIPv6Literal(text);
}

bool GetExeFromUrl(const CKelString& url, CKelString& name, CKelString* rest) {
    if (!KelStartsWithNoCase(url, kExePrefix.data()))
        return false;
    CKelString entry = url.Mid(kExePrefix.size());
    if (entry.TrimLeft().IsEmpty())
        return false;

    CKelString program;
    CKelString arguments;
    CKelString folder;
    CKelString file;
    KelSplitCommandLine(entry, program, arguments);
    KelSplitPath(program, folder, file);
    CKelString after;
    if (!folder.IsEmpty())
        SplitAt(L'/', KelPathRemoveExtension(file), name, after);
    else if (entry[0] == L'/')
        name = entry;
    else
        SplitAt(L'/', entry, name, after);
    if (rest)
        *rest = after;
    return true;
}
