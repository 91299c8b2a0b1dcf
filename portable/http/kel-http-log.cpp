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
};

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

CKelString KelHttpUrlLogText(const CKelString& url) {
    const int slashes = url.Find(L"//");
    const int start = slashes < 0 ? url.Find(L':') + 1 : slashes + 2;
    const int at = url.FindOneOf(L"@/", start);
    return at >= 0 && url[at] == L'@' ? url.Left(start) + L"..." + url.Mid(at) : url;
}

void KelHttpRequestLogText(const CKelHttpTransaction& transaction, CKelStringA& text) {
    CKelStringA masked;
    KelHttpForEachLine(transaction.headerLines, [&](CKelStringA line) {
        // With a line end of its own, a line that lacks one is masked too.
        line = line.MakeLower().TrimRight('\n').TrimRight('\r') + "\r\n";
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
        else if (name == "location")
            text += "location=" + KelPrintableA(CKelStringA(KelHttpUrlLogText(CKelString(header.value)))) + "|";
        else
            text += header.key + "=" + (IsSecret(name) ? CKelStringA("...") : KelPrintableA(header.value)) + "|";
    }
}
