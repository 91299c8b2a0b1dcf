// WinINet's handles, queries and errors.
#pragma once

#include <windows.h>

#include "portable/base/kel-result.h"

// A session, connection or request handle. Null and -1 both mean none.
class CKelInternetHandle {
public:
    CKelInternetHandle() = default;
    CKelInternetHandle(const CKelInternetHandle&) = delete;
    CKelInternetHandle& operator=(const CKelInternetHandle&) = delete;
    ~CKelInternetHandle() { Close(); }

    bool IsValid() const { return m_handle && m_handle != INVALID_HANDLE_VALUE; }
    void* Get() const { return m_handle; }

    // Over another handle it is a non-fatal assertion, and that handle is closed.
    void Attach(void* handle);
    // False when there was no handle or it could not be closed.
    bool Close();

private:
    void* m_handle = nullptr;
};

// The message of a Windows error, or of one of the loaded module `moduleName` (optional).
CKelString KelGetModuleErrorText(DWORD error, const wchar_t* moduleName);
// Sets the code and the text of the thread's last WinINet failure, and returns false.
bool KelWinInetErrorText(KelResult& code, CKelString& text);
// Sets the code and the text of the thread's last failure to send to or receive from `peer` ("host:port"), which may be
// WinINet's or WinSock's, in the context of `action`, such as "receiving data", and returns false.
bool KelWinInetTransferError(const char* action, const CKelString& peer, KelResult& code, CKelString& text);
// Sets the code and `format`, whose "%s" receives the text of the thread's last WinINet error, and returns false.
bool KelWinInetFail(const wchar_t* format, KelResult kind, KelResult& code, CKelString& text);

// Wine's WinINet reads the bytes of a head into text, and writes the text of a request out as bytes, in the ANSI code
// page. The bytes that it read as `text`, and the text that it writes out as `bytes`:
CKelStringA KelWinInetBytes(const CKelString& text);
CKelString KelWinInetText(const CKelStringA& bytes);

// `level` is one of the HTTP_QUERY_ values. A failure leaves `value` empty or 0.
[[nodiscard]] bool HdrQueryString(const CKelInternetHandle& request, DWORD level, CKelString& value, CKelString& text);
[[nodiscard]] bool HdrQueryNumber(const CKelInternetHandle& request, DWORD level, DWORD& value, CKelString& text);
// The flags that the handle's option holds, such as INTERNET_OPTION_REQUEST_FLAGS. None when WinINet tells none.
DWORD KelWinInetOptionFlags(const CKelInternetHandle& handle, DWORD option);

constexpr int32_t kKelWinInetBlockSize = 32768;

// Replaces `body` by the rest of the response's body, which comes from `peer` ("host:port").
[[nodiscard]] bool KelWinInetReadAll(const CKelInternetHandle& request, const CKelString& peer, CKelStringA& body,
                                     KelResult& code, CKelString& text);
