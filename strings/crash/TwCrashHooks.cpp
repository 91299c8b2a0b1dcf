// The crash reporter's start-up and its hooks.
#include "strings/crash/TwCrashHooks.h"

#include <algorithm>
#include <clocale>

#include "platform/runtime-hooks.h"
#include "platform/seh-guard.h"
#include "portable/base/kel-base.h"
#include "portable/base/kel-tls.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-format.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"
#include "portable/trace/kel-mini-trace.h"
#include "portable/trace/kel-trace.h"
#include "strings/crash/TwBadError.h"
#include "strings/crash/TwOsFacts.h"
#include "strings/crash/TwStackTest.h"

namespace {

constexpr unsigned kFatalExceptions[] = {
    EXCEPTION_ACCESS_VIOLATION,      EXCEPTION_IN_PAGE_ERROR,      EXCEPTION_ILLEGAL_INSTRUCTION,
    EXCEPTION_ARRAY_BOUNDS_EXCEEDED, EXCEPTION_FLT_DIVIDE_BY_ZERO, EXCEPTION_FLT_INVALID_OPERATION,
    EXCEPTION_FLT_STACK_CHECK,       EXCEPTION_INT_DIVIDE_BY_ZERO, EXCEPTION_PRIV_INSTRUCTION,
    EXCEPTION_STACK_OVERFLOW,
};

constexpr int kAssertionTextUnits = 8192;

// A report reads the failing code's last error, which the slots would reset.
void NoteSeenException(EXCEPTION_POINTERS* pointers) {
    const CKelKeepLastError keep;
    g_kelTls.SetSlot(KelTlsSlot::LastSeenException, pointers);
}

void ReportFromFilter(EXCEPTION_POINTERS* pointers) {
    if (TwIsCrashReportingDisabled())
        return KelMiniTrace(L"!SEF\n", L"SEHExceptionFilter: disabled\n");
    TwReportException(pointers, nullptr, false, 0);
    NoteSeenException(pointers);
}

// A stack that cannot be walked counts as ours.
bool IsOurException(EXCEPTION_POINTERS* pointers) {
    const CKelKeepLastError keep;
    bool found = false;
    if (!TwIsOwnModuleOnStack(pointers, found)) {
        KelMiniTrace(L"!EXT6\n", L"Old DBGHELP.DLL\n");
        return true;
    }
    if (!found)
        KelMiniTrace(L"!EXT5\n", L"non-TW exception, ignore\n");
    return found;
}

void ReportFromTranslator(EXCEPTION_POINTERS* pointers) {
    NoteSeenException(pointers);
    if (TwIsCrashReportingDisabled())
        KelMiniTrace(L"!EXT\n", L"UnhandledExceptionFilter: disabled\n");
    else if (IsOurException(pointers))
        TwReportException(pointers, nullptr, false, 0);
}

CKelString WidenFileName(const char* file) {
    CKelString wide = L"-no-file-";
    CKelString error;
    if (file && !KelMultiByteToWide(file, lstrlenA(file), CP_THREAD_ACP, true, wide, error))
        wide = file;
    return wide;
}

void ReportAssertion(const char* file, int32_t line, int32_t error, const wchar_t* text, DWORD lastError) {
    // A pending WM_QUIT would close the report's dialogs as soon as they opened.
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);

    wchar_t message[kAssertionTextUnits];
    KelSPrintfW(message, kAssertionTextUnits, L"Assertion failed: c=%d s=%s GetLastError=%x\nFile: %s, Line: %d", error,
                text ? text : L"-null-", lastError, WidenFileName(file).GetString(), line);
    SetLastError(lastError);
    TwReportException(nullptr, message, true, 0);
}

}  // namespace

void TwInitCrashHandling(bool processAttach) {
    if (!processAttach)
        return TwSetCrtErrorHandlers();

    // The locale is msvcrt.dll's, and so the whole process's.
    for (const int category : {LC_COLLATE, LC_CTYPE, LC_TIME})
        setlocale(category, "");
    g_nTraceOptions |= kKelTraceShortStamp;
    KelSetAssertHook(TwAssertHook);
    TwSetCrtErrorHandlers();
    TwInitOsVersionInfo();
}

void TwSetCrtErrorHandlers() {
    SetSehTranslator(TwCrash::UnhandledExceptionFilter);
    SetTerminateHandler(TwUnhandledExceptionFilter);
    SetInvalidParameterHandler(TwInvalidParameterHandler);
    SetPureCallHandler(TwPureCallHandler);
}

bool TwIsCrashReportingDisabled() {
    const CKelKeepLastError keep;
    return g_kelTls.GetSlot(KelTlsSlot::CrashReportingDisabled) != nullptr;
}

int SEHExceptionFilter(unsigned code, EXCEPTION_POINTERS* pointers) {
    if (std::ranges::find(kFatalExceptions, code) != std::end(kFatalExceptions))
        RunContained([&] { ReportFromFilter(pointers); });
    return EXCEPTION_CONTINUE_SEARCH;
}

void TwCrash::UnhandledExceptionFilter(unsigned, EXCEPTION_POINTERS* pointers) {
    RunContained([&] { ReportFromTranslator(pointers); });
}

void TwUnhandledExceptionFilter() {
    if (TwIsCrashReportingDisabled())
        return KelMiniTrace(L"!EXC\n", L"TwUnhandledExceptionFilter: disabled\n");
    TwReportException(nullptr, L"Unhandled C++ exception", true, 0);
}

void TwPureCallHandler() {
    TwReportException(nullptr, L"Pure Virtual Call", true, 0);
}

void TwInvalidParameterHandler(const wchar_t* expression, const wchar_t* function, const wchar_t* file, unsigned line,
                               uintptr_t) {
    const CKelString message =
        KelFormat(L"Bad Parameter: arg=%s func=%s src=%s line=%d", expression, function, file, line);
    TwReportException(nullptr, message, true, 0);
}

int TwAssertHook(const char* file, int32_t line, int32_t error, const wchar_t* text, bool fatal) {
    if (!fatal) {
        KelMiniTrace(L"ASSERT %S:%d %d %s\n", L"\n\n!!!ASSERT!!! %S, %d: error=%d, %s (%d)\n\n", file, line, error,
                     KelOrEmpty(text), fatal);
        return 1;
    }
    const DWORD lastError = GetLastError();
    // A report needs the thread's slots, so their own failure would ask for them without end.
    if (lstrcmpA(file, kKelTlsStem) != 0) {
        if (TwIsCrashReportingDisabled())
            return 0;
        ReportAssertion(file, line, error, text, lastError);
    }
    throw CKelAssertException::Instance();
}

void TwReportException(EXCEPTION_POINTERS* pointers, const wchar_t* message, bool showDuplicates, int reserved) {
    TwReportBadError(pointers, message, false, showDuplicates, reserved);
}
