// The exchange over our own socket.
#pragma once

#include "portable/http/kel-http-exchange.h"

class CKelHttpSocketExchange : public CKelHttpExchange {
public:
    // Without `readToClose`, a body of unknown length is taken to be empty.
    CKelHttpSocketExchange(CKelHttpConnection& connection, CKelHttpTransaction& transaction, const CKelStringA& method,
                           const CKelStringA& target, bool readToClose, KelResult& code, CKelString& text)
        : CKelHttpExchange(connection, transaction, method, target, code, text), m_readToClose(readToClose) {}

private:
    enum class Stage { Send, Head, Download, Body };

    Outcome Attempt() override;
    bool PrepareAttempt();
    bool EnsureConnected();
    bool BuildHeaderLines(CKelStringA& lines);

    // These set m_stage, which says how a failure is treated.
    bool SendRequest(const CKelStringA& lines);
    bool SendBody();
    bool ReceiveFinalHead();
    bool ReceiveHead();
    bool ReceiveBody();

    Outcome RetryOrFail();
    bool MayRetry() const;

    Outcome ActOnStatus();
    Outcome OnRedirect();
    Outcome OnUnavailable();
    Outcome AgainBecause(const CKelString& reason);
    static Outcome AgainIf(bool again) { return again ? Outcome::Again : Outcome::Failed; }

    const bool m_readToClose;
    Stage m_stage = Stage::Send;
    KelHttpAuthProgress m_auth;
    bool m_bodyHeldBack = false;  // until the server answers "Expect" with 100
    time_t m_lastActivity = 0;
};
