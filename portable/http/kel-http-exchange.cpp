// The start of an exchange and the frame of its attempts.
#include "portable/http/kel-http-exchange.h"

#include "portable/file/kel-chunk-reader.h"
#include "portable/http/kel-http-log.h"
#include "portable/http/kel-http-socket-exchange.h"
#include "portable/http/kel-http-wininet-exchange.h"
#include "tw-settings.h"

bool CKelHttpConnection::SendAndReceive(const CKelStringA& method, const CKelStringA& target,
                                        CKelHttpTransaction& transaction, bool readToClose, KelResult& code,
                                        CKelString& text) {
    if (useWinInet)
        return CKelHttpWinInetExchange(*this, transaction, method, target, code, text).Run();
    return CKelHttpSocketExchange(*this, transaction, method, target, readToClose, code, text).Run();
}

bool CKelHttpConnection::KelHttpWaitForProgress(const CKelStringA& news, CKelStringA& lastNews, time_t& lastChange,
                                                int32_t& attempt, KelResult& code, CKelString& text) {
    constexpr int kPatienceSeconds = 180;
    constexpr int kWaitSeconds = 5;
    --attempt;
    const time_t now = time(nullptr);
    if (std::exchange(lastNews, news) != news)
        lastChange = now;
    const int waited = static_cast<int>(now - lastChange);
    if (waited >= kPatienceSeconds)
        return KelFail(code, text, KelResult::Stopped, KelFormat(L"stopped by %d-ssec timeout", kPatienceSeconds));

    SYSTEMTIME clock;
    GetLocalTime(&clock);
    Log(KelHttpLogLevel::Step, KelFormat(L"%02d-%02d-%02d: Waiting: %d/%d sec: %S ...", clock.wHour, clock.wMinute,
                                         clock.wSecond, waited, kPatienceSeconds, news.GetString()));
    for (int second = 0; second < kWaitSeconds; ++second) {
        if (progress && progress->IsCancelled())
            return KelFail(code, text, KelResult::Stopped, L"stopped by user");
        KelSleepSeconds(1);
    }
    return true;
}

CKelHttpExchange::CKelHttpExchange(CKelHttpConnection& connection, CKelHttpTransaction& transaction,
                                   const CKelStringA& method, const CKelStringA& target, KelResult& code,
                                   CKelString& text)
    : m_connection(connection),
      m_transaction(transaction),
      m_method(method),
      m_target(target),
      m_headerLines(KelHttpLinesWhere(transaction.headerLines,
                                      [](const CKelStringA& name) { return !KelHttpIsProxyLine(name); })),
      m_code(code),
      m_text(text) {}

bool CKelHttpExchange::Run() {
    if (!Start())
        return false;
    Outcome outcome = Outcome::Again;
    while (outcome == Outcome::Again) {
        ClearResponse();
        outcome = Attempt();
    }
    if (outcome == Outcome::Failed)
        return false;
    m_connection.connected = true;
    return true;
}

bool CKelHttpExchange::Start() {
    constexpr int64_t kStarting = -1;
    m_code = KelResult::Ok;
    if (!KelHttpReportProgress(m_connection.progress, KelHttpProgressKind::Receiving, kStarting, true, m_code, m_text))
        return false;

    KelHttpTarget& current = m_connection.current;
    if (!current.host.IsEmpty() && !m_connection.settingUpTunnel && !current.IsSameServer(m_connection.configured))
        m_connection.socket.CloseQuietly();
    current = m_connection.configured;
    m_transaction.ClearResponse();
    m_callersBodyFile = m_transaction.body.fileName;

    CKelStringA bodyDescription;
    if (!MeasureRequestBody(bodyDescription))
        return false;
    if (m_connection.IsLogging(KelHttpLogLevel::Detail))
        LogRequest(bodyDescription);
    return true;
}

bool CKelHttpExchange::MeasureRequestBody(CKelStringA& description) {
    int64_t& length = m_transaction.requestBodyLength;
    if (!m_transaction.HasBodyFile()) {
        length = m_transaction.requestBody.GetLength();
        if (length > 0)
            description = KelFormat("mem@%lld", length);
        return true;
    }
    CKelFileChunkReader& source = *m_transaction.bodySource;
    if (!source.Open(m_code, m_text))
        return false;
    length = source.GetSize();
    description = KelFormat("file@%lld:%S", length, KelPrintableW(source.GetPath()).GetString());
    return true;
}

void CKelHttpExchange::LogRequest(const CKelStringA& bodyDescription) const {
    CKelStringA headers;
    KelHttpRequestLogText(m_transaction, headers);
    const KelHttpTarget& server = m_connection.configured;
    m_connection.Log(KelHttpLogLevel::Detail, KelFormat(L"CReq-> %S:%d %S %S h=[%S] b=[%S]", server.host.GetString(),
                                                        server.port, m_method.GetString(), m_target.GetString(),
                                                        headers.GetString(), bodyDescription.GetString()));
}

// An earlier answer's temporary file may have taken the place of the caller's.
void CKelHttpExchange::ClearResponse() {
    m_code = KelResult::Ok;
    m_transaction.ClearResponse();
    m_transaction.body.fileName = m_callersBodyFile;
}

CKelHttpExchange::Outcome CKelHttpExchange::Fail(KelResult kind, const CKelString& reason) {
    KelFail(m_code, m_text, kind, reason);
    return Outcome::Failed;
}

CKelHttpExchange::Outcome CKelHttpExchange::AgainFirstBecause(const CKelString& reason) {
    if (m_retryReason.IsEmpty())
        m_retryReason = reason;
    return Outcome::Again;
}

bool CKelHttpExchange::CountAttempt() {
    return ++m_attempt < m_connection.attemptLimit ||
           KelFail(m_code, m_text, KelResult::Protocol,
                   m_retryReason + L"; Too many send-receive attempts, please report to " + kSupportAddress);
}

int64_t CKelHttpExchange::ContentLength() const {
    return m_transaction.requestBodyLength + m_transaction.bodyPrefix.GetLength() +
           m_transaction.bodySuffix.GetLength();
}

bool CKelHttpExchange::ChooseBodyFile(CKelString& path) {
    CKelHttpResponseBody& body = m_transaction.body;
    path = m_transaction.IsSuccess() ? body.fileName : CKelString();
    if (path.IsEmpty() && body.length >= kKelHttpMemoryBodyLimit && body.length < kKelHttpChunked) {
        if (!KelCreateTempFile(nullptr, path, m_code, m_text))
            return false;
        body.fileName = path;
        body.temporaryFile = true;
    }
    body.complete = true;
    return true;
}

bool CKelHttpExchange::WaitForBusyServer() {
    return m_connection.KelHttpWaitForProgress(m_transaction.GetHeader("progress"), m_busyNews, m_busyNewsTime,
                                               m_attempt, m_code, m_text);
}
