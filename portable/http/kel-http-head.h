// The bytes of a request's head, and the rules by which a response's head is read.
#pragma once

#include <cstdint>
#include <string_view>

#include "portable/http/kel-http-records.h"

// How the client names itself on both transports.
constexpr char kKelHttpAgent[] = "KelSocket/9.2.2.0";

// A longer head is refused, so that one without end cannot fill the host's memory.
constexpr int32_t kKelHttpHeadLimit = 256 << 10;

// Writes into the socket's buffer and does not flush it. `headerLines` are whole lines.
[[nodiscard]] bool KelHttpSendRequestHead(CKelSocket& socket, const CKelStringA& requestLine,
                                          const CKelStringA& headerLines, const CKelStringA& host, bool chunked,
                                          int64_t contentLength, KelResult& code, CKelString& text);

// A line that begins with a blank or a tab goes on with the header before it, and joins it after one blank. Of two
// Location headers the first is kept, as WinINet keeps it.
// `bodyLength` is a length or one of the two marks. The code is ConnectionClosed when the connection ended or failed
// on input or output before one byte arrived, unless the I/O time-out ran out. The headers before a bad line stay in
// the map.
[[nodiscard]] bool KelHttpReceiveHeader(CKelSocket& socket, int64_t& bodyLength, CKelHttpFields& headers,
                                        CKelStringA& firstLine, bool& close, KelResult& code, CKelString& text);
// The status line, "HTTP/1.x", blank, a code of three digits but "000", and a blank before any reason, is refused as
// soon as it ends. An answer to `method` that has no body, one to HEAD, a 1xx, 204 or 304 or a 2xx to CONNECT, has the
// length 0 whatever its head announces, and no line of its head that would frame a body is read; after a 2xx to
// CONNECT the connection is the tunnel, whatever its head says of it.
[[nodiscard]] bool KelHttpReceiveResponseHead(CKelSocket& socket, const CKelStringA& method, int64_t& bodyLength,
                                              CKelHttpFields& headers, int32_t& status, CKelStringA& reason,
                                              bool& close, KelResult& code, CKelString& text);

// The same rules for a head that WinINet has read, and whose connection it looks after itself. `bodyLength` marks the
// chunks that the head announces, whether or not WinINet decodes them. A head whose first line is empty is one without
// an answer, and leaves the status at kKelHttpNoStatus.
[[nodiscard]] bool KelHttpParseHeaderText(const CKelStringA& head, const CKelStringA& method, int32_t& status,
                                          CKelStringA& reason, CKelHttpFields& headers, int64_t& bodyLength,
                                          CKelString& text);
