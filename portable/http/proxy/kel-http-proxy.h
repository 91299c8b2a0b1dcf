// The process's proxy settings, and finding the proxy for a URL in the user's Internet Settings.
#pragma once

#include <cstdint>

#include "portable/base/kel-result.h"
#include "portable/text/kel-string.h"

// Read without a lock: change it only while no request runs.
struct CKelHttpProxySettings {
    bool automatic = true;  // KelGetProxyForUrl decides; for our own sockets this goes before `manual`
    bool manual = false;
    CKelStringA host;  // of the manual proxy
    uint16_t port = 0;
    CKelStringA userName;  // for either kind of proxy
    CKelStringA password;
};

extern CKelHttpProxySettings g_HttpProxySettings;

// Asks the auto-config script or, without one, the fixed proxy setting. An empty `proxyHost` means direct, and is also
// what a failure leaves. The script is fetched once in a process, and its first proxy that accepts a connection is
// remembered for `host`; `port` serves for a proxy that the script names without one. Callers wait for each other
// meanwhile. The two credentials are left as they are. The script, which may come from the network, is given `url` as
// it stands.
[[nodiscard]] bool KelGetProxyForUrl(const CKelStringA& host, int32_t port, const CKelStringA& url,
                                     CKelStringA& proxyHost, int32_t& proxyPort, CKelStringA& proxyUserName,
                                     CKelStringA& proxyPassword, KelResult& code, CKelString& text);
