// Message bodies between a socket and memory. No body in memory grows beyond kKelHttpMemoryBodyLimit.
#pragma once

#include <cstdint>
#include <string_view>

#include "portable/http/kel-http-records.h"

// Fails, and leaves `body` as it was, when it would pass the limit or memory has run out.
[[nodiscard]] bool KelHttpAppendToBody(CKelStringA& body, std::string_view bytes, KelResult& code, CKelString& text);
bool KelHttpFailTooLongForMemory(int64_t length, KelResult& code, CKelString& text);

// Hexadecimal digits up to the end, a blank or a tab. There are no chunk extensions.
[[nodiscard]] bool KelHttpParseChunkSize(const CKelStringA& line, uint64_t& size, KelResult& code, CKelString& text);

// The lines before and after a chunk's data; there are no trailers. A close by the peer fails with `closedText`.
[[nodiscard]] bool KelHttpReceiveChunkSize(CKelSocket& socket, const wchar_t* closedText, uint64_t& size,
                                           KelResult& code, CKelString& text);
[[nodiscard]] bool KelHttpReceiveChunkClosing(CKelSocket& socket, const wchar_t* closedText, KelResult& code,
                                              CKelString& text);

// These replace the contents of `body`, which mean nothing after a failure. A peer that closes early is an I/O
// failure. An empty chunk is the last one.
[[nodiscard]] bool KelHttpReceiveExact(CKelSocket& socket, int64_t count, CKelStringA& body, KelResult& code,
                                       CKelString& text);
[[nodiscard]] bool KelHttpReceiveChunk(CKelSocket& socket, CKelStringA& body, KelResult& code, CKelString& text);
// Without `readToClose`, a body of unknown length is empty.
[[nodiscard]] bool KelHttpReceiveBody(CKelSocket& socket, bool readToClose, int64_t length, CKelStringA& body,
                                      KelResult& code, CKelString& text);

[[nodiscard]] bool KelHttpSendChunk(CKelSocket& socket, const void* bytes, int32_t count, KelResult& code,
                                    CKelString& text);
