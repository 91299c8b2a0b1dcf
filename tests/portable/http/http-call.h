// One request through KelHttpPerform, with all that it leaves behind.
#pragma once

#include "tests/peers/scripted-server.h"

#include <string>
#include <vector>

#include "portable/http/kel-http.h"
#include "tests/support/test.h"

enum class Transport { Socket, WinInet };

// Runs the rest of the test case once for each transport.
inline Transport EachTransport() {
    Transport transport = Transport::Socket;
    SUBCASE("over our own socket") {}
    SUBCASE("over WinINet") {
        transport = Transport::WinInet;
    }
    return transport;
}

struct HttpCall : CKelHttpProgress {
    explicit HttpCall(const std::string& url, Transport transport = Transport::Socket) {
        options.url = CKelString(CKelStringA(std::string_view(url)));
        options.useWinInet = transport == Transport::WinInet;
        options.useProxy = false;
        options.ioTimeOut = 30;
    }

    // "ok", or the failure as "7: its text".
    std::string Perform(const char* method = "GET") {
        KelResult code = KelResult::Ok;
        CKelString text;
        if (KelHttpPerform(transaction, options, method, this, code, text))
            return "ok";
        return std::to_string(static_cast<int>(code)) + ": " + Printable(text.GetView());
    }

    std::string Body() const { return std::string(transaction.body.text.GetView()); }
    std::string Header(const char* name) const { return transaction.GetHeader(name).GetString(); }

    bool OnProgress(KelHttpProgressKind kind, int64_t position, KelResult& code, CKelString& text) override {
        (kind == KelHttpProgressKind::Sending ? sent : received).push_back(position);
        return position < refusedFrom || KelFail(code, text, KelResult::Stopped, L"enough");
    }
    bool IsCancelled() override { return !cancelledOnceLogged.empty() && log.find(cancelledOnceLogged) != log.npos; }
    void Log(int32_t, const CKelString& text) override { log += Printable(text.GetView()) + "\n"; }
    bool IsLogging(int32_t) override { return true; }

    CKelHttpRequestOptions options;
    CKelHttpTransaction transaction;
    int64_t refusedFrom = INT64_MAX;
    std::string cancelledOnceLogged;
    std::vector<int64_t> sent;
    std::vector<int64_t> received;
    std::string log;
};

// Byte i is i % 251, so that a block out of place shows.
inline std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

#define CHECK_HAS(text, part) \
    CHECK(doctest::String(std::string(text).c_str()) == doctest::Contains(std::string(part).c_str()))
