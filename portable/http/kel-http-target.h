// From a URL to the server that is asked and the target on the request line.
#pragma once

#include "portable/http/kel-http-connection.h"
#include "portable/net/kel-url.h"

// CR, LF or NUL in a URL would end the request line early.
inline bool KelHttpHasLineBreak(const CKelString& url) {
    return url.GetView().find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring_view::npos;
}

// A blank or a control byte of the host would go out in the Host line, and to the resolver.
inline bool KelHttpIsWebUrl(const CKelUrl& url) {
    constexpr wchar_t kDelete = 0x7F;
    const std::wstring_view host(url.GetHost(), url.GetHostLength());
    return (url.GetScheme() == KelUrlScheme::Http || url.GetScheme() == KelUrlScheme::Https) &&
           std::ranges::none_of(host, [](wchar_t unit) { return unit <= L' ' || unit == kDelete; });
}

inline bool KelHttpFailBadUrl(const CKelString& url, KelResult& code, CKelString& text) {
    return KelFail(code, text, KelResult::BadInput, L"bad URL: " + url);
}

// Whether the caller's Authorization and Cookie lines and the credentials may follow a redirect: within a host and its
// port, up to TLS but never out of it, and from http on port 80 up to https on port 443 of the host. With
// `underTlsToo`, also from TLS to TLS on any host and port.
bool KelHttpSecretsFollow(const KelHttpTarget& from, const KelHttpTarget& to, bool underTlsToo);

inline KelHttpTarget KelHttpServerOf(const CKelUrl& url) {
    const bool ssl = url.GetScheme() == KelUrlScheme::Https;
    return {CKelStringA(url.GetHost()), url.GetPort(), ssl, !ssl};
}

// Always starts with '/'. The fragment is the client's own and stays behind; a blank or a control byte, which would end
// the target or break its line, goes out escaped, as do the UTF-8 bytes of a character above 0xFF; every other
// character goes out as the byte of its value.
CKelStringA KelHttpRequestTargetOf(const CKelUrl& url);
