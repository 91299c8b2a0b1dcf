// What the log may and may not show of a head.
#include "portable/http/kel-http-log.h"

#include "portable/text/kel-string-util.h"

namespace {

// A marker also matches the end of a longer name, such as proxy-authorization.
constexpr struct {
    const char* marker;
    const char* replacement;
} kRequestMasks[] = {
    {"www-authenticate:", "www-auth: ..."},
    {"authorization:", "auth: ..."},
    {"ticket:", "ticket: ..."},
    {"cookie:", "cookie: ..."},
    {"cookie2:", "cookie2: ..."},
    {"authentication-info:", "authentication-info: ..."},
};

// What ends a word of a log line, and what ends the authority of a URL that has no "//" and lies in one.
constexpr std::wstring_view kWordEnds = L"\r\n\t '\"|[]";
constexpr std::wstring_view kWordAuthorityEnds = L"/\r\n\t '\"|[]";

// The URL parser takes everything before a URL's first ':' for its scheme, even nothing, unless a path starts first.
bool StartsAuthority(std::wstring_view text, size_t colon) {
    const size_t word = text.find_last_of(kWordEnds, colon);
    const size_t start = word == std::wstring_view::npos ? 0 : word + 1;
    return text.substr(start, colon - start).find_first_of(L":/?") == std::wstring_view::npos;
}

constexpr std::string_view kUnloggedHeaders[] = {"user-agent", "cache-control", "pragma", "date", "ticket", "host"};
constexpr std::string_view kSecretHeaderEndings[] = {"authorization", "authentication-info", "ticket", "cookie",
                                                     "cookie2"};

bool IsSecret(std::string_view name) {
    return std::ranges::any_of(kSecretHeaderEndings, [&](std::string_view ending) { return name.ends_with(ending); });
}

}  // namespace

bool KelHttpMaskSpan(CKelStringA& text, const char* start, const char* end, const char* replacement) {
    const int from = text.Find(start);
    const int to = from < 0 ? -1 : text.Find(end, from + static_cast<int>(strlen(start)));
    if (to < 0)
        return false;
    text = text.Left(from) + replacement + text.Mid(to);
    return true;
}

CKelString KelHttpMaskUrlCredentials(const CKelString& text) {
    const std::wstring_view all = text.GetView();
    CKelString masked;
    size_t copied = 0;
    for (size_t colon = 0; (colon = all.find(L':', colon)) != all.npos;) {
        const bool slashes = all.substr(colon + 1, 2) == L"//";
        const size_t start = colon + (slashes ? 3 : 1);
        // Behind "//" the user information may hold anything but '/', as the URL parser reads it. A URL without them
        // is taken to end with its word.
        const size_t end =
            std::min(slashes ? all.find(L'/', start) : all.find_first_of(kWordAuthorityEnds, start), all.size());
        const size_t at = all.substr(start, end - start).rfind(L'@');
        if ((!slashes && !StartsAuthority(all, colon)) || at == std::wstring_view::npos) {
            ++colon;
            continue;
        }
        masked += CKelString(all.substr(copied, start - copied)) + L"...";
        // Where a URL without a path ends, another may start.
        copied = colon = start + at;
    }
    return masked + CKelString(all.substr(copied));
}

void KelHttpRequestLogText(const CKelHttpTransaction& transaction, CKelStringA& text) {
    CKelStringA masked;
    KelHttpForEachLine(transaction.headerLines, [&](CKelStringA line) {
        // With a line end of its own, a line that lacks one is masked too; and with its name as the servers and the
        // redirect's filter read it, one whose name has blanks beside it.
        line = line.MakeLower().TrimRight('\n').TrimRight('\r') + "\r\n";
        if (const int colon = line.Find(':'); colon >= 0)
            line = KelHttpLineName(line) + line.Mid(colon);
        for (const auto& mask : kRequestMasks)
            KelHttpMaskSpan(line, mask.marker, "\r\n", mask.replacement);
        masked += line;
    });
    masked.Replace("\r\n", "|");
    text = KelPrintableA(masked);
}

void KelHttpHeaderMapLogText(const CKelHttpFields& headers, CKelStringA& text) {
    for (const auto& header : headers) {
        const std::string_view name = header.key.GetView();
        if (std::ranges::count(kUnloggedHeaders, name) > 0)
            continue;
        if (name == "authorization")
            text += "auth=...|";
        else
            text += header.key + "=" + (IsSecret(name) ? CKelStringA("...") : KelPrintableA(header.value)) + "|";
    }
}
