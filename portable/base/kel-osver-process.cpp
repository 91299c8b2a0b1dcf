// The integrity level of a process, and the options on a command line.
#include "portable/base/kel-osver.h"

#include "portable/base/kel-base.h"
#include "portable/text/kel-string-util.h"

namespace {

bool FailIntegrity(CKelString& error, const CKelString& reason) {
    return KelFail(error, L"KelGetProcessIntegrityLevel: " + reason);
}

bool FailIntegrityStep(CKelString& error, const wchar_t* step) {
    const CKelString reason = KelGetLastErrorText();
    return FailIntegrity(error, CKelString(step) + L": " + reason);
}

// The export came with Windows Vista, as did integrity levels.
bool HasIntegrityLevels() {
    return CKelModule(LoadLibraryW(L"Kernel32")).GetProc<void()>("GetProductInfo") != nullptr;
}

bool ReadIntegrityLevel(HANDLE token, DWORD& rid, CKelString& error) {
    DWORD size = 0;
    if (GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return FailIntegrityStep(error, L"cannot get token info size");
    const CKelLocalMem<TOKEN_MANDATORY_LABEL> label(static_cast<TOKEN_MANDATORY_LABEL*>(LocalAlloc(LPTR, size)));
    if (!label || !GetTokenInformation(token, TokenIntegrityLevel, label, size, &size))
        return FailIntegrityStep(error, L"cannot get token info");
    const UCHAR* count = GetSidSubAuthorityCount(label->Label.Sid);
    if (!count || *count == 0)
        return FailIntegrityStep(error, L"cannot get SID info");
    rid = *GetSidSubAuthority(label->Label.Sid, *count - 1);
    return true;
}

}  // namespace

bool KelGetProcessIntegrityLevel(DWORD processId, DWORD* rid, CKelString& error) {
    if (!rid)
        return FailIntegrity(error, L"bad arg");
    *rid = 0;
    if (!HasIntegrityLevels())
        return FailIntegrity(error, L"not Vista or W-7: no GetProductInfo");
    const CKelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process)
        return FailIntegrityStep(error, L"cannot open process");
    CKelHandle token;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.Put()))
        return FailIntegrityStep(error, L"cannot open token");
    return ReadIntegrityLevel(token, *rid, error);
}

const wchar_t* KelFindNoCase(const wchar_t* text, const wchar_t* part) {
    if (!text || !part)
        return nullptr;
    const int partLength = lstrlenW(part);
    const wchar_t* end = text + lstrlenW(text);
    for (; end - text >= partLength; text = CharNextW(text)) {
        if (CompareStringW(GetThreadLocale(), NORM_IGNORECASE, text, partLength, part, partLength) == CSTR_EQUAL)
            return text;
        if (text == end)
            break;
    }
    return nullptr;
}

bool KelGetOptionValue(const wchar_t* commandLine, const wchar_t* name, wchar_t* value, int size, const wchar_t** start,
                       const wchar_t** end) {
    const wchar_t* option = value && size > 0 ? KelFindNoCase(commandLine, name) : nullptr;
    if (!option)
        return false;
    if (start)
        *start = option;
    const wchar_t* next = option + lstrlenW(name);
    if (*next++ != L'=')
        return false;

    const bool quoted = *next == L'"';
    const wchar_t stop = quoted ? *next++ : L' ';
    int length = 0;
    while (length < size - 1 && *next && *next != stop)
        value[length++] = *next++;
    value[length] = 0;
    if (end)
        *end = quoted && *next == stop ? next + 1 : next;
    return true;
}
