// The records that one HTTP request travels in. The caller owns them all.
#pragma once

#include <cstdint>

#include "portable/http/kel-http-fields.h"

class CKelFileChunkReader;
class CKelHttpConnection;
class CKelSocket;

// Two marks that stand in the place of an announced body length.
constexpr int64_t kKelHttpUnknownLength = INT64_MAX;
constexpr int64_t kKelHttpChunked = INT64_MAX - 1;

// No larger body is held in memory. One that is announced to be this large goes to a temporary file.
constexpr int32_t kKelHttpMemoryBodyLimit = 32 << 20;

// "[unknown]", "[chunked]" or the number.
CKelStringA KelHttpLengthText(int64_t length);

enum KelHttpStatus : int32_t {
    kKelHttpNoStatus = 0,
    kKelHttpContinue = 100,
    kKelHttpSwitchingProtocols = 101,
    kKelHttpOk = 200,
    kKelHttpNoContent = 204,
    kKelHttpMultipleChoices = 300,
    kKelHttpMovedPermanently = 301,
    kKelHttpFound = 302,
    kKelHttpSeeOther = 303,
    kKelHttpNotModified = 304,
    kKelHttpTemporaryRedirect = 307,
    kKelHttpPermanentRedirect = 308,
    kKelHttpUnauthorized = 401,
    kKelHttpForbidden = 403,
    kKelHttpProxyAuthRequired = 407,
    kKelHttpUnavailable = 503,
    kKelHttpInsufficientStorage = 507,
    kKelHttpStillWorking = 519,  // our own servers' request to wait
};

// The 1xx, 204 and 304 answers end at their heads, whatever these announce, and so does the want of an answer.
constexpr bool KelHttpStatusHasNoBody(int32_t status) {
    return (status < kKelHttpOk && (status == kKelHttpNoStatus || status >= kKelHttpContinue)) ||
           status == kKelHttpNoContent || status == kKelHttpNotModified;
}

// Nor has an answer to HEAD.
inline bool KelHttpAnswerHasNoBody(const CKelStringA& method, int32_t status) {
    return method == "HEAD" || KelHttpStatusHasNoBody(status);
}

// An interim answer says nothing of the request's outcome, and the final one follows it. A 101 hands the connection to
// another protocol, and is final.
constexpr bool KelHttpIsInterim(int32_t status) {
    return status >= kKelHttpContinue && status < kKelHttpOk && status != kKelHttpSwitchingProtocols;
}

struct CKelHttpRequestOptions {
    CKelString url;  // http, https or file
    CKelString userName;
    CKelString password;
    bool useCookies = false;
    bool keepCookiesInFiles = false;
    bool useWinInet = false;
    bool useProxy = true;
    // The credentials and the Authorization and Cookie lines also follow a redirect to another host, as long as both
    // ends use TLS. Otherwise they stay with their host, and never leave TLS.
    bool secretsFollowTls = false;
    bool plainProxyForm = true;  // through a proxy, absolute requests in place of a tunnel; set from the URL
    int32_t connectTimeOut = 0;  // seconds; 0 for none
    int32_t ioTimeOut = 90;      // seconds
    CKelStringA host;            // these three are set from the URL
    int32_t port = 0;
    bool ssl = false;
    CKelString clientCertificateFile;
};

struct CKelHttpResponseBody {
    CKelHttpResponseBody() = default;
    CKelHttpResponseBody(const CKelHttpResponseBody&) = delete;
    CKelHttpResponseBody& operator=(const CKelHttpResponseBody&) = delete;
    ~CKelHttpResponseBody() { Reset(); }

    // Deletes a temporary file.
    void Reset();
    void SetInMemory(const CKelStringA& bytes);
    // The body's state for the log, without its content.
    CKelStringA Describe() const;
    // Receives and drops a body that is still waiting on the connection.
    [[nodiscard]] bool FinishPending(CKelSocket& socket, KelResult& code, CKelString& message);

    int64_t length = 0;  // as announced until the body has been received
    CKelStringA text;
    CKelString fileName;  // when the caller sets it, a 2xx body goes to that file
    bool complete = false;
    bool temporaryFile = false;  // the file is the client's own, and goes with this record
};

// The version of one of our own servers. All zero for any other.
struct CKelHttpPeerVersion {
    CKelHttpPeerVersion() = default;
    // From what follows "KelSocket/" in the server header.
    explicit CKelHttpPeerVersion(const CKelStringA& text);

    uint8_t numbers[4] = {};
    CKelStringA rest;
};

// One request and its response. It may be used again.
struct CKelHttpTransaction {
    // Keeps only the server header and the peer version.
    void Reset();
    // Forgets the status, the headers and the body, but not the name of the caller's body file.
    void ClearResponse();

    // `name` is in lower case. Empty when the response has no such header.
    CKelStringA GetHeader(const char* name) const;
    // Whether the body source names a file, or has one open.
    bool HasBodyFile() const;
    bool IsSuccess() const { return status >= kKelHttpOk && status < kKelHttpMultipleChoices; }
    bool StatusHasNoBody() const { return KelHttpStatusHasNoBody(status); }
    // The status and its reason, as a failure's text.
    CKelString ServerSays() const;

    // Exchanges the request, then reads what our own servers say of their session and their errors.
    [[nodiscard]] bool Run(CKelHttpConnection& connection, const CKelStringA& method, const CKelStringA& target,
                           KelResult& code, CKelString& text);

    // Whole lines, each ending in CR LF, with no other control byte but a tab; none empty, and none that begins with a
    // blank or a tab. A Proxy-Authorization line goes only to a proxy that reads the request.
    CKelStringA headerLines;
    CKelStringA requestBody;
    CKelFileChunkReader* bodySource = nullptr;  // not owned; sent in place of requestBody
    int64_t requestBodyLength = 0;              // set by the client; without the prefix and the suffix
    CKelStringA bodyPrefix;
    CKelStringA bodySuffix;
    bool useExpect = false;
    bool reportProgress = false;
    bool noRetry = false;

    int32_t status = kKelHttpNoStatus;
    CKelStringA reason;
    CKelStringA serverHeader;
    CKelHttpPeerVersion peerVersion;
    CKelHttpFields headers;  // without those that say how the body and the connection end
    CKelHttpResponseBody body;
    bool acceptBodyInFile = false;  // whether a body too large for memory may stay in a temporary file
    CKelStringA sessionId;
    int32_t sequenceNumber = 0;
};
