// Internet Settings that only this process sees, and what discovery and a whole request make of them.
#pragma once

#include "portable/http/kel-http.h"
#include "portable/http/proxy/kel-http-proxy.h"
#include "tests/support/peer-environment.h"
#include "tests/support/scratch-registry.h"

struct ProxyDiscovery {
    static constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

    void Set(const wchar_t* name, const CKelString& value) const { registry.SetString(kKey, name, value.GetString()); }

    // "host:port", which is ":0" for direct, or the code and the text.
    static CKelString Discover(const CKelStringA& host, const CKelStringA& url, int port = 80) {
        CKelStringA proxyHost = "stale";
        int32_t proxyPort = 1;
        CKelStringA user;
        CKelStringA password;
        KelResult code = KelResult::Ok;
        CKelString text;
        if (KelGetProxyForUrl(host, port, url, proxyHost, proxyPort, user, password, code, text))
            return KelFormat(L"%S:%d", proxyHost.GetString(), proxyPort);
        CHECK(proxyHost == "");
        return KelFormat(L"%d ", code) + text;
    }

    // Fetches Apache's greeting from `host` and tells how it came: "proxied" or "direct".
    static CKelString RouteTo(const wchar_t* host) {
        CKelHttpRequestOptions options;
        options.url = KelFormat(L"http://%s:%d/hello.txt", host, PeerPort("APACHE_PORT"));
        CKelHttpTransaction transaction;
        KelResult code = KelResult::Ok;
        CKelString text;
        if (!KelHttpPerform(transaction, options, "GET", nullptr, code, text))
            return text;
        CHECK(transaction.body.text == "hello\n");
        return transaction.GetHeader("via").IsEmpty() ? L"direct" : L"proxied";
    }

    ScratchRegistry registry;
};
