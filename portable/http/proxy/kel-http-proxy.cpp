// Finds the proxy for a URL.
#include "portable/http/proxy/kel-http-proxy.h"

bool KelGetProxyForUrl(const CKelStringA&, int32_t, const CKelStringA&, CKelStringA& proxyHost, int32_t& proxyPort,
                       CKelStringA&, CKelStringA&, KelResult& code, CKelString& text) {
    proxyHost.Empty();
    proxyPort = 0;
    return KelFail(code, text, KelResult::Io, L"proxy discovery is not built yet");
}
