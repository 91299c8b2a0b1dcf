// The exchange over WinINet, which looks after proxies, cookies and keep-alive itself.
#pragma once

#include "portable/http/kel-http-exchange.h"

class CKelHttpWinInetExchange : public CKelHttpExchange {
public:
    using CKelHttpExchange::CKelHttpExchange;

private:
    Outcome Attempt() override;
    bool OpenRequest();

    // False ends the exchange. A send that WinINet itself refuses is true and sets m_sendError: it may have an answer.
    bool Send();
    bool SendOnce();
    bool SendFile();
    bool SendFileAtOnce();
    // Hands `write` the body of a file's upload: its prefix, the file and its suffix.
    template <class Sink>
    bool WriteFileBody(const Sink& write);
    bool SendMemory(const CKelStringA& body);
    bool BeginSend(int64_t length);
    bool EndSend();
    bool Write(const char* bytes, int32_t count);
    bool NoteSend(bool succeeded);
    bool OfferCertificates();

    bool ReadFraming();
    bool ReadHead();
    bool ReadBody();
    bool ReadBodyToFile(const CKelString& path);

    Outcome ActOnStatus();
    Outcome ActOnFailedSend();
    Outcome GiveServerCredentials();
    // On the connection handle, where Wine's WinINet answers a server's challenge with them.
    bool SetServerCredentials();
    // "host:port" of the server.
    CKelString PeerText() const;
    // A request for TLS through a proxy, in a tunnel that WinINet opens itself.
    bool ThroughTunnel() const;
    bool IsProxysAnswer() const;
    // The proxy's answer to the CONNECT of a request for TLS: the server has not been reached.
    bool IsTunnelsAnswer() const;
    Outcome GiveProxyCredentials();
    bool SetProxyCredentials();
    bool SetTextOption(DWORD option, const CKelString& value, const wchar_t* failure, KelResult kind);
    Outcome OnRedirect();
    void TakeRedirectedMethod();

    CKelInternetHandle m_request;
    bool m_bodyDropped = false;  // by a redirect that turned the request into a GET
    bool m_viaProxy = false;     // as WinINet routes the request
    bool m_certificatesOffered = false;
    DWORD m_sendError = ERROR_SUCCESS;
    KelResult m_sendCode = KelResult::Ok;  // what m_sendError means, when there is no answer to tell more
    CKelString m_verdict;                  // what the server or WinINet said of this attempt
};
