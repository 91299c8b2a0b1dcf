// How the steps of a crash report leave a note in the debug log and tell the user of a failure.
#pragma once

#include "portable/text/kel-string.h"
#include "strings/TwLog.h"

inline void TwLogCrashEntry(const CKelString& text) {
    constexpr wchar_t kSeparator[] = L"\r\n==================\r\n";
    TwLogWrite(kSeparator + text + kSeparator);
}

inline void TwShowReportFailure(const CKelString& text) {
    TwSevereMessageBox(nullptr, text, L"Tarnwick Crash Reporting", MB_ICONERROR);
}
