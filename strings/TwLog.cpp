// The product's debug log.
#include "strings/TwLog.h"

#include <shlwapi.h>

#include "portable/base/kel-osver.h"
#include "portable/file/kel-path.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-format.h"
#include "portable/text/kel-string.h"
#include "portable/text/kel-utf.h"
#include "portable/trace/kel-trace.h"

namespace {

constexpr int kFolderRoom = 4096;
constexpr int kStampedLineRoom = 8192;

bool OpenLogFile() {
    wchar_t folder[kFolderRoom];
    return TwGetLogTempFolder(folder, kFolderRoom) && KelTraceOpenFile(CKelString(folder) + L"\\_tw.log");
}

}  // namespace

bool TwGetLogTempFolder(wchar_t* buffer, int size) {
    if (!KelGetTempFolder(buffer, size))
        return false;
    const CKelString low = CKelString(buffer) + L"\\Low";
    if (KelIsVistaOrLater() && low.GetLength() < size && PathIsDirectoryW(low))
        lstrcpynW(buffer, low, size);
    return true;
}

void TwOpenDebugLog(const wchar_t* commandLine) {
    if (!g_bTraceFileOpened && !OpenLogFile())
        return;
    TwLogWrite(L"\n\n***\n");
    TwLogLine(L"TwSetup started from", KelGetExePath(), 0, true);
    TwLogLine(L"TwSetup command line", commandLine, 0, true);
}

void TwLogWrite(const wchar_t* text) {
    if (g_bTraceFileOpened)
        KelTraceWriteFile(KelOrEmpty(text));
}

void TwLogLine(const wchar_t* text1, const wchar_t* text2, int number, bool stamped) {
    if (!stamped) {
        TwLogWrite(text1);
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t line[kStampedLineRoom];
    KelSPrintfW(line, kStampedLineRoom, L"%02d-%02d-%02d %02d:%02d:%02d.%03d [%X] %s %s\r\n", now.wDay, now.wMonth,
                now.wYear - (now.wYear < 2000 ? 1900 : 2000), now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                number, KelOrEmpty(text1), KelOrEmpty(text2));
    TwLogWrite(line);
}

void TwLogLineA(const char* utf8Text1, const wchar_t* text2, int number, bool stamped) {
    const int length = lstrlenA(utf8Text1);
    CKelString text1;
    if (wchar_t* buffer = length > 0 ? text1.GetBuffer(length) : nullptr)
        text1.ReleaseBuffer(KelUtf8ToUtf16(utf8Text1, length, buffer, length + 1));
    TwLogLine(text1, text2, number, stamped);
}

void TwSevereMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    if (g_bWinStaVisible)
        MessageBoxW(owner, text, caption, type);
    else
        TwLogWrite(
            KelFormat(L"!!! SEVERE MESSAGE BOX: title: %s message: %s\n", KelOrEmpty(caption), KelOrEmpty(text)));
}
