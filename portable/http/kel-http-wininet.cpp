// The small wrappers around WinINet that the connection and the exchange share.
#include "portable/http/kel-http-wininet.h"

#include <wininet.h>

#include "portable/base/kel-base.h"
#include "portable/http/kel-http-body.h"
#include "portable/net/kel-socket.h"
#include "portable/text/kel-string-util.h"

namespace {

constexpr char kStem[] = "kel-http";
enum Site {
    kAttachOverHandle = 706,
    kHandleStillHeld = 725,
    kOddResponseSize = 1100,
    kNoErrorText = 1143,
    kTooManyBlocks = 3485
};

constexpr wchar_t kWinInet[] = L"wininet.dll";

constexpr DWORD kSecurityErrors[] = {
    ERROR_INTERNET_INCORRECT_USER_NAME,   ERROR_INTERNET_INCORRECT_PASSWORD,  ERROR_INTERNET_LOGIN_FAILURE,
    ERROR_INTERNET_SEC_CERT_DATE_INVALID, ERROR_INTERNET_SEC_CERT_CN_INVALID, ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED,
    ERROR_INTERNET_CLIENT_AUTH_NOT_SETUP, ERROR_INTERNET_SEC_CERT_REV_FAILED, ERROR_INTERNET_INVALID_CA,
    ERROR_INTERNET_SEC_CERT_ERRORS,       ERROR_INTERNET_SEC_CERT_NO_REV,     ERROR_INTERNET_SEC_INVALID_CERT,
    ERROR_INTERNET_SEC_CERT_REVOKED,
};

// `size` is the room on entry, and what is needed after a failure for lack of it.
bool FetchLastResponse(DWORD& error, DWORD& size, CKelString& text) {
    wchar_t* buffer = text.GetBuffer(static_cast<int>(size));
    const bool fetched = buffer && InternetGetLastResponseInfoW(&error, buffer, &size);
    if (!fetched)
        error = GetLastError();
    text.ReleaseBuffer(fetched ? -1 : 0);
    return fetched;
}

// The server's own words. `error` becomes the error that remains.
CKelString ExtendedErrorText(DWORD& error) {
    constexpr DWORD kFirstRoom = 4096;
    CKelString text;
    DWORD size = kFirstRoom;
    bool fetched = FetchLastResponse(error, size, text);
    if (!fetched && error == ERROR_INSUFFICIENT_BUFFER) {
        KelExpect(size >= kFirstRoom, kStem, kOddResponseSize);
        size += 2;
        fetched = FetchLastResponse(error, size, text);
    }
    if (!fetched)
        text = KelGetModuleErrorText(error, kWinInet);
    return text.Trim();
}

// `size` is in bytes, as for FetchLastResponse.
bool QueryInto(const CKelInternetHandle& request, DWORD level, DWORD& size, CKelString& value) {
    DWORD index = 0;
    wchar_t* buffer = value.GetBuffer(static_cast<int>(size / sizeof(wchar_t)) + 1);
    return buffer && HttpQueryInfoW(request.Get(), level, buffer, &size, &index);
}

}  // namespace

void CKelInternetHandle::Attach(void* handle) {
    if (handle == m_handle)
        return;
    if (!KelExpect(!IsValid(), kStem, kAttachOverHandle)) {
        Close();
        KelExpect(!IsValid(), kStem, kHandleStillHeld);
    }
    m_handle = handle;
}

bool CKelInternetHandle::Close() {
    return IsValid() && InternetCloseHandle(std::exchange(m_handle, nullptr));
}

CKelString KelGetModuleErrorText(DWORD error, const wchar_t* moduleName) {
    const HMODULE module = moduleName ? GetModuleHandleW(moduleName) : nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM |
                        FORMAT_MESSAGE_MAX_WIDTH_MASK | (module ? FORMAT_MESSAGE_FROM_HMODULE : 0);
    CKelLocalMem<wchar_t> message;
    if (!FormatMessageW(flags, module, error, 0, reinterpret_cast<wchar_t*>(message.Put()), 0, nullptr))
        return KelFormat(L"Error %d (unparsed %d)", error, GetLastError());
    return KelFormat(L"%s(error %d)", message.Get(), error);
}

bool KelWinInetErrorText(KelResult& code, CKelString& text) {
    DWORD error = GetLastError();
    text = error == ERROR_INTERNET_EXTENDED_ERROR ? ExtendedErrorText(error) : KelGetModuleErrorText(error, kWinInet);
    if (error == ERROR_INTERNET_SEC_CERT_REV_FAILED)
        text = L"Security Certificate Revocation List Check Failed";
    code = std::ranges::count(kSecurityErrors, error) > 0 ? KelResult::Security : KelResult::Io;
    KelExpect(!text.IsEmpty(), kStem, kNoErrorText);
    return false;
}

bool KelWinInetTransferError(const char* action, const CKelString& peer, KelResult& code, CKelString& text) {
    const DWORD error = GetLastError();
    if (error >= WSABASEERR && error < INTERNET_ERROR_BASE)
        return KelSocketErrorText(static_cast<int32_t>(error), action, peer, code, text);
    KelWinInetErrorText(code, text);
    text = KelSocketContext(action, peer) + text;
    return false;
}

bool KelWinInetFail(const wchar_t* format, KelResult kind, KelResult& code, CKelString& text) {
    return KelFail(code, text, kind, KelFormat(format, KelGetModuleErrorText(GetLastError(), kWinInet).GetString()));
}

CKelStringA KelWinInetBytes(const CKelString& text) {
    return KelToMultiByte(text, CP_ACP);
}

CKelString KelWinInetText(const CKelStringA& bytes) {
    CKelString text;
    CKelString ignored;
    return KelMultiByteToWide(bytes, bytes.GetLength(), CP_ACP, true, text, ignored) ? text : CKelString();
}

bool HdrQueryString(const CKelInternetHandle& request, DWORD level, CKelString& value, CKelString& text) {
    if (!request.IsValid())
        return KelFail(text, L"HdrQueryString: no handle");
    DWORD size = 4096;
    if (QueryInto(request, level, size, value) ||
        (GetLastError() == ERROR_INSUFFICIENT_BUFFER && QueryInto(request, level, size, value))) {
        value.ReleaseBuffer();
        return true;
    }
    KelResult ignored = KelResult::Ok;
    KelWinInetErrorText(ignored, text);
    value = CKelString();
    return false;
}

bool HdrQueryNumber(const CKelInternetHandle& request, DWORD level, DWORD& value, CKelString& text) {
    value = 0;
    if (!request.IsValid())
        return KelFail(text, L"handle not defined");
    DWORD size = sizeof(value);
    DWORD index = 0;
    return HttpQueryInfoW(request.Get(), level | HTTP_QUERY_FLAG_NUMBER, &value, &size, &index) ||
           KelFail(text, L"cannot get server response");
}

DWORD KelWinInetOptionFlags(const CKelInternetHandle& handle, DWORD option) {
    DWORD flags = 0;
    DWORD size = sizeof(flags);
    return InternetQueryOptionW(handle.Get(), option, &flags, &size) ? flags : 0;
}

bool KelWinInetReadAll(const CKelInternetHandle& request, const CKelString& peer, CKelStringA& body, KelResult& code,
                       CKelString& text) {
    constexpr int kMostBlocks = 65536;
    body.Empty();
    char block[kKelWinInetBlockSize];
    for (int reads = 0; reads < kMostBlocks; ++reads) {
        DWORD count = 0;
        if (!InternetReadFile(request.Get(), block, sizeof(block), &count))
            return KelWinInetTransferError("receiving data", peer, code, text);
        if (count == 0)
            return true;
        if (!KelHttpAppendToBody(body, {block, count}, code, text))
            return false;
    }
    KelExpect(false, kStem, kTooManyBlocks);
    return KelFail(code, text, KelResult::BadInput, L"Response contains > 65K blocks");
}
