// The connection's pair of WinINet handles.
#include "portable/http/kel-http-connection.h"

#include <wininet.h>

#include "portable/http/kel-http-head.h"
#include "portable/http/proxy/kel-http-proxy.h"

namespace {

constexpr struct {
    DWORD option;
    const wchar_t* name;
} kTimeOuts[] = {
    {INTERNET_OPTION_CONNECT_TIMEOUT, L"INTERNET_OPTION_CONNECT_TIMEOUT"},
    {INTERNET_OPTION_SEND_TIMEOUT, L"INTERNET_OPTION_SEND_TIMEOUT"},
    {INTERNET_OPTION_RECEIVE_TIMEOUT, L"INTERNET_OPTION_RECEIVE_TIMEOUT"},
};

constexpr DWORD kConnectTimeOutMilliseconds = 90000;
constexpr int32_t kMillisecondsPerSecond = 1000;

}  // namespace

bool CKelHttpConnection::OpenWinInet(KelResult& code, CKelString& text) {
    if (!winInetSession.IsValid() || CKelString(current.host).CompareNoCase(winInetHost) != 0) {
        winInetConnection.Close();
        winInetSession.Close();
        if (!OpenWinInetSession(code, text))
            return false;
    }
    return winInetConnection.IsValid() || OpenWinInetConnection(code, text);
}

// The proxy is named at the opening, because not every WinINet lets it be set on an open session.
bool CKelHttpConnection::OpenWinInetSession(KelResult& code, CKelString& text) {
    TakeProxyCredentials();
    const CKelString agent(kKelHttpAgent);
    const CKelHttpProxySettings& settings = g_HttpProxySettings;
    if (!settings.manual || settings.host.IsEmpty()) {
        winInetSession.Attach(InternetOpenW(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        return winInetSession.IsValid() || KelWinInetErrorText(code, text);
    }
    const CKelString address = KelFormat(L"%S:%d", settings.host.GetString(), settings.port);
    Log(KelHttpLogLevel::Step, L"Using manual WinInet proxy " + address);
    winInetSession.Attach(InternetOpenW(agent, INTERNET_OPEN_TYPE_PROXY, address, nullptr, 0));
    return winInetSession.IsValid() || KelWinInetFail(L"Cannot set proxy: %s\n", KelResult::Io, code, text);
}

bool CKelHttpConnection::OpenWinInetConnection(KelResult& code, CKelString& text) {
    winInetHost = CKelString(current.host);
    // Without the server's credentials, which each request gives where they may go (CKelHttpWinInetExchange).
    winInetConnection.Attach(InternetConnectW(winInetSession.Get(), winInetHost,
                                              static_cast<INTERNET_PORT>(current.port), nullptr, nullptr,
                                              INTERNET_SERVICE_HTTP, 0, reinterpret_cast<DWORD_PTR>(this)));
    if (!winInetConnection.IsValid()) {
        KelWinInetErrorText(code, text);
        CloseQuietly();
        return false;
    }
    // The caller's I/O time-out, as over our own socket, so that an answer that never comes is not waited for longer.
    const DWORD ioMilliseconds = std::clamp(ioTimeOut, 0, INT32_MAX / kMillisecondsPerSecond) * kMillisecondsPerSecond;
    for (const auto& timeOut : kTimeOuts) {
        DWORD milliseconds =
            timeOut.option == INTERNET_OPTION_CONNECT_TIMEOUT ? kConnectTimeOutMilliseconds : ioMilliseconds;
        if (!InternetSetOptionExW(winInetConnection.Get(), timeOut.option, &milliseconds, sizeof(milliseconds), 0))
            text = KelFormat(L"Cannot set %s on Internet connection", timeOut.name);
    }
    return true;
}

// INTERNET_PROXY_INFO holds wide texts, as the query of InternetQueryOptionW fills them.
CKelString CKelHttpConnection::WinInetProxy() const {
    DWORD size = 0;
    InternetQueryOptionW(winInetSession.Get(), INTERNET_OPTION_PROXY, nullptr, &size);
    CKelStringA room;
    char* const bytes = size >= sizeof(INTERNET_PROXY_INFO) ? room.GetBuffer(static_cast<int>(size)) : nullptr;
    if (!bytes || !InternetQueryOptionW(winInetSession.Get(), INTERNET_OPTION_PROXY, bytes, &size))
        return {};
    const auto* const info = reinterpret_cast<const INTERNET_PROXY_INFO*>(bytes);
    return info->lpszProxy ? CKelString(info->lpszProxy) : CKelString();
}

bool CKelHttpConnection::WinInetWriteBody(const CKelInternetHandle& request, const CKelString& peer, const void* bytes,
                                          int32_t count, int64_t& total, KelResult& code, CKelString& text) {
    DWORD written = 0;
    const bool succeeded = InternetWriteFile(request.Get(), bytes, count, &written);
    total += written;
    if (!succeeded) {
        KelWinInetTransferError("sending data", peer, code, text);
        return KelFailIn(L"cannot upload file: ", text);
    }
    return written == static_cast<DWORD>(count) ||
           KelFail(code, text, KelResult::Io, KelFormat(L"written less than expected: %d != %d", count, written));
}
