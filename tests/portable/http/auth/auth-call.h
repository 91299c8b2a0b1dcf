// A request with credentials for the server and, on demand, a proxy with its own.
#pragma once

#include "tests/portable/http/http-call.h"

#include "portable/http/proxy/kel-http-proxy.h"

struct AuthCall : HttpCall {
    AuthCall(const std::string& url, const CKelString& userName, const CKelString& password) : HttpCall(url) {
        options.userName = userName;
        options.password = password;
    }
    ~AuthCall() override { g_HttpProxySettings = {}; }

    void UseProxy(int port, const CKelStringA& userName, const CKelStringA& password) {
        options.useProxy = true;
        g_HttpProxySettings = {false, true, "127.0.0.1", static_cast<uint16_t>(port), userName, password};
    }

    bool WentDirect() const { return log.find("try direct connection") != log.npos; }
};
