// What the exchanges of both transports share: the attempts, redirects, and the wait for a busy server.
#pragma once

#include "portable/http/kel-http-connection.h"

// Lives for one call of CKelHttpConnection::SendAndReceive.
class CKelHttpExchange {
public:
    CKelHttpExchange(CKelHttpConnection& connection, CKelHttpTransaction& transaction, const CKelStringA& method,
                     const CKelStringA& target, KelResult& code, CKelString& text);
    virtual ~CKelHttpExchange() = default;

    // Makes attempts until one is final.
    [[nodiscard]] bool Run();

protected:
    enum class Outcome { Succeeded, Failed, Again };

    virtual Outcome Attempt() = 0;

    Outcome Fail(KelResult kind, const CKelString& reason);
    // Sets the reason for which the request is sent again, unless there is one already.
    Outcome AgainFirstBecause(const CKelString& reason);
    // False, with the final message, when the attempts have run out.
    bool CountAttempt();

    int64_t ContentLength() const;
    // Marks the body complete and chooses its file, which is empty for a body in memory.
    bool ChooseBodyFile(CKelString& path);
    bool WaitForBusyServer();

    // Makes the location the target of the next attempt, and connects when it is on another server.
    bool FollowRedirect(const CKelString& location, const CKelString& unparsableText);

    CKelHttpConnection& m_connection;
    CKelHttpTransaction& m_transaction;
    CKelStringA m_method;  // a redirect may turn it into a GET, as it does in WinINet
    CKelStringA m_target;
    CKelStringA m_headerLines;  // the caller's, less those for the proxy and those that a redirect has taken away
    KelResult& m_code;
    CKelString& m_text;
    int32_t m_attempt = -1;
    CKelString m_retryReason;  // opens the final message

private:
    bool Start();
    bool MeasureRequestBody(CKelStringA& description);
    void LogRequest(const CKelStringA& bodyDescription) const;
    void ClearResponse();
    bool MoveTo(const KelHttpTarget& server, const CKelString& location);
    void DropSecrets(bool leavesTls);

    CKelString m_callersBodyFile;
    CKelStringA m_busyNews;
    time_t m_busyNewsTime = time(nullptr);
};
