// One attempt over our own socket, and what its answer or its failure leads to.
#include "portable/http/kel-http-socket-exchange.h"

#include "portable/base/kel-time.h"
#include "portable/file/kel-file.h"
#include "portable/http/kel-http-body.h"
#include "portable/http/kel-http-head.h"

namespace {

constexpr char kStem[] = "kel-http";
enum Site { kTwoRequestBodies = 2578 };

constexpr int64_t kExpectFromLength = 65536;
constexpr int64_t kMemoryRequestLimit = 1 << 30;
constexpr int kMostInterimAnswers = 100;
constexpr int32_t kTransferRetries = 2;
constexpr int32_t kHeadRetries = 3;
constexpr int32_t kUnavailableWaitSeconds = 2;

void AddDateLine(CKelStringA& lines) {
    CKelStringA date;
    CKelString ignored;
    if (!KelStripPrefixNoCaseA(lines, "Date:", date) && lines.Find("\r\nDate:") < 0 &&
        KelFormatHttpDate(static_cast<uint32_t>(time(nullptr)), date, ignored))
        lines += "Date: " + date + "\r\n";
}

}  // namespace

CKelHttpExchange::Outcome CKelHttpSocketExchange::Attempt() {
    CKelStringA lines;
    if (!PrepareAttempt() || !EnsureConnected() || !BuildHeaderLines(lines))
        return Outcome::Failed;
    if (!SendRequest(lines) || !ReceiveFinalHead() || !ReceiveBody())
        return RetryOrFail();
    // A server that never got the promised body would take the next request for it.
    if (m_connection.closeAfterResponse || m_bodyHeldBack)
        m_connection.socket.CloseQuietly();
    m_connection.AdvanceAuthStates(m_transaction);
    return m_connection.TakeCookies(m_transaction, m_code, m_text) ? ActOnStatus() : Outcome::Failed;
}

bool CKelHttpSocketExchange::PrepareAttempt() {
    CKelHttpProgress* progress = m_connection.progress;
    if (m_transaction.reportProgress && progress && progress->IsCancelled())
        return KelFail(m_code, m_text, KelResult::Stopped, L"stopped by user");
    if (!m_transaction.HasBodyFile() && m_transaction.requestBodyLength >= kMemoryRequestLimit) {
        return KelFail(m_code, m_text, KelResult::BadInput,
                       KelFormat(L"HTTP string body too long: %lld", m_transaction.requestBodyLength));
    }
    if (m_auth.dropProxy) {
        m_connection.Log(KelHttpLogLevel::Trouble, L"HTTP proxy error, try direct connection: " + m_text);
        m_connection.DropProxy();
    }
    return CountAttempt();
}

bool CKelHttpSocketExchange::EnsureConnected() {
    if (m_connection.socket.IsOpen() || m_connection.Reconnect(m_code, m_text))
        return true;
    m_connection.CloseQuietly();
    if (!m_retryReason.IsEmpty())
        m_text = m_retryReason + L", on reconnect: " + m_text;
    return false;
}

bool CKelHttpSocketExchange::BuildHeaderLines(CKelStringA& lines) {
    lines = m_headerLines;
    if (!m_connection.AddAuthorizationLines(lines, m_method, m_target, m_auth, m_code, m_text))
        return false;
    m_connection.AddCookieLine(lines);
    AddDateLine(lines);
    // An NTLM challenge holds for its own connection only, which a body that is never sent would cost us.
    m_bodyHeldBack = !m_connection.useProxy && m_transaction.useExpect &&
                     m_transaction.requestBodyLength >= kExpectFromLength &&
                     m_connection.serverAuth != KelAuthState::NtlmNegotiate;
    if (m_bodyHeldBack)
        lines += "Expect: 100-continue\r\n";
    return true;
}

bool CKelHttpSocketExchange::SendRequest(const CKelStringA& lines) {
    m_stage = Stage::Send;
    CKelSocket& socket = m_connection.socket;
    const KelHttpTarget& server = m_connection.current;
    const CKelStringA origin =
        m_connection.UsesPlainProxy() ? KelFormat("http://%s:%d", server.host.GetString(), server.port) : CKelStringA();
    const CKelStringA requestLine = m_method + " " + origin + m_target + " HTTP/1.1";
    socket.DropUnread();
    if (!KelHttpSendRequestHead(socket, requestLine, lines, server.host, false, ContentLength(), m_code, m_text))
        return false;
    return m_bodyHeldBack ? socket.Flush(m_code, m_text) : SendBody();
}

bool CKelHttpSocketExchange::SendBody() {
    m_stage = Stage::Send;
    CKelSocket& socket = m_connection.socket;
    const auto write = [&](const CKelStringA& bytes) { return bytes.IsEmpty() || socket.Write(bytes, m_code, m_text); };
    const auto writeContent = [&] {
        if (!m_transaction.HasBodyFile())
            return write(m_transaction.requestBody);
        KelExpect(m_transaction.requestBody.IsEmpty(), kStem, kTwoRequestBodies);
        return m_connection.SendBodyFromFile(*m_transaction.bodySource, false, m_transaction, m_lastActivity, m_code,
                                             m_text);
    };
    return write(m_transaction.bodyPrefix) && writeContent() && write(m_transaction.bodySuffix) &&
           socket.Flush(m_code, m_text);
}

bool CKelHttpSocketExchange::ReceiveFinalHead() {
    bool continued = false;
    for (int interim = 0; interim <= kMostInterimAnswers; ++interim) {
        if (!ReceiveHead())
            return false;
        if (!KelHttpIsInterim(m_transaction.status))
            return true;
        // Only a 100 asks for the body, and the interim answers that came with it may follow. A final answer that came
        // with them was made without the body, and its server may take no more.
        continued = continued || m_transaction.status == kKelHttpContinue;
        if (!continued || m_connection.socket.HasUnread())
            continue;
        if (std::exchange(m_bodyHeldBack, false) && !SendBody())
            return false;
    }
    m_transaction.body.length = 0;
    return KelFail(m_code, m_text, KelResult::Protocol,
                   KelFormat(L"More than %d interim HTTP answers", kMostInterimAnswers));
}

bool CKelHttpSocketExchange::ReceiveHead() {
    m_stage = Stage::Head;
    CKelHttpTransaction& response = m_transaction;
    int64_t& length = response.body.length;
    if (!KelHttpReceiveResponseHead(m_connection.socket, m_method, length, response.headers, response.status,
                                    response.reason, m_connection.closeAfterResponse, m_code, m_text))
        return false;
    if (length == kKelHttpUnknownLength && m_readToClose)
        m_connection.closeAfterResponse = true;

    response.serverHeader = response.GetHeader("server");
    if (CKelStringA version; KelStripPrefixNoCaseA(response.serverHeader, "KelSocket/", version))
        response.peerVersion = CKelHttpPeerVersion(version);
    return true;
}

bool CKelHttpSocketExchange::ReceiveBody() {
    m_stage = Stage::Body;
    CKelHttpResponseBody& body = m_transaction.body;
    if (m_method == "HEAD") {
        body.complete = true;
        return true;
    }
    CKelString path;
    if (!ChooseBodyFile(path))
        return false;
    if (!path.IsEmpty()) {
        m_stage = Stage::Download;
        return m_connection.ReceiveBodyToFile(path, m_transaction, m_lastActivity, m_code, m_text);
    }
    if (!KelHttpReceiveBody(m_connection.socket, m_readToClose, body.length, body.text, m_code, m_text))
        return KelFailIn(L"Receiving body: ", m_text);
    body.length = body.text.GetLength();
    return true;
}

// What follows a head that was refused or not read whole has no framing that could be trusted, and reading it would
// hold the line until the peer or the time-out ends it. The connection is closed at once.
CKelHttpExchange::Outcome CKelHttpSocketExchange::RetryOrFail() {
    const bool retry = MayRetry();
    m_connection.socket.CloseQuietly();
    if (retry)
        return AgainFirstBecause(m_text);

    if (m_stage == Stage::Send)
        KelFailIn(L"uploading file: ", m_text);
    if (m_stage == Stage::Download)
        KelFailIn(L"Cannot download file: ", m_text);
    // So that nobody takes a half-read response for a whole one.
    if (m_stage == Stage::Download || m_stage == Stage::Body)
        m_transaction.headers.RemoveAll();
    return Outcome::Failed;
}

bool CKelHttpSocketExchange::MayRetry() const {
    const CKelSocket& socket = m_connection.socket;
    // A server that lets the time-out run out may still be at work on the request, and must not get it twice.
    if (m_transaction.noRetry || socket.IsStopRequested() || socket.HasTimedOut() || m_stage == Stage::Body)
        return false;
    if (m_stage == Stage::Head)
        return m_code == KelResult::ConnectionClosed && m_attempt < kHeadRetries;
    return (m_code == KelResult::Io || m_code == KelResult::ConnectionClosed) && m_attempt < kTransferRetries;
}

CKelHttpExchange::Outcome CKelHttpSocketExchange::ActOnStatus() {
    if (m_transaction.IsSuccess())
        return Outcome::Succeeded;
    switch (m_transaction.status) {
    case kKelHttpUnauthorized:
    case kKelHttpForbidden:
        return AgainIf(m_connection.OnServerChallenge(m_transaction, m_auth, m_retryReason, m_code, m_text));
    case kKelHttpProxyAuthRequired:
        m_auth.onLastAttempt = m_attempt + 1 >= m_connection.attemptLimit;
        return AgainIf(m_connection.OnProxyChallenge(m_transaction, m_auth, m_retryReason, m_code, m_text));
    case kKelHttpMovedPermanently:
    case kKelHttpFound:
    case kKelHttpTemporaryRedirect:
        return OnRedirect();
    case kKelHttpUnavailable:
        return OnUnavailable();
    case kKelHttpInsufficientStorage:
        return Fail(KelResult::DiskFull, m_transaction.ServerSays());
    case kKelHttpStillWorking:
        if (!m_transaction.noRetry)
            return AgainIf(WaitForBusyServer());
        [[fallthrough]];
    default:
        return Fail(KelResult::Protocol, m_transaction.ServerSays());
    }
}

CKelHttpExchange::Outcome CKelHttpSocketExchange::OnRedirect() {
    // Whoever answered a redirected CONNECT would be taken for the tunnel.
    if (m_connection.settingUpTunnel)
        return Fail(KelResult::Protocol, m_transaction.ServerSays());
    if (CKelHttpChallenges challenges; m_connection.IsPassportRedirect(m_transaction, challenges)) {
        return AgainIf(
            m_connection.OnPassportRedirect(challenges, m_method, m_target, m_auth, m_retryReason, m_code, m_text));
    }
    const CKelString location(m_transaction.GetHeader("location"));
    if (location.IsEmpty())
        return Fail(KelResult::Protocol, L"Cannot get redirect location");
    return FollowRedirect(location, L"Cannot parse redirect URL") ? AgainBecause(L"[redirecting]: ") : Outcome::Failed;
}

CKelHttpExchange::Outcome CKelHttpSocketExchange::OnUnavailable() {
    if (!m_transaction.headers.Lookup("retry-after"))
        return Fail(KelResult::Protocol, m_transaction.ServerSays());
    KelSleepSeconds(kUnavailableWaitSeconds);
    return AgainBecause(L"Server wants retry: " + CKelString(m_transaction.reason));
}

CKelHttpExchange::Outcome CKelHttpSocketExchange::AgainBecause(const CKelString& reason) {
    m_retryReason = reason;
    return Outcome::Again;
}
