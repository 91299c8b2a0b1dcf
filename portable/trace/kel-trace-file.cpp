// The tracer's log file.
#include <windows.h>

#include "portable/base/kel-base.h"
#include "portable/file/kel-path.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-format.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-trace.h"
#include "windows/KelSecurity.h"

wchar_t g_szTraceFile[kKelTraceFileRoom];
bool g_bTraceFileOpened = false;

namespace {

constexpr int kHeaderRoom = 260;

CKelHandle OpenLogFile() {
    CKelSharedObjectAttributes attributes;
    return CKelHandle(CreateFileW(g_szTraceFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, attributes.Get(),
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void WriteHeader() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    wchar_t header[kHeaderRoom];
    KelSPrintfW(header, kHeaderRoom, L"\n\n*** TRACER LOG FROM: %s ***\n=== DATE: %04d/%02d/%02d ===\n\n",
                KelGetExePath().GetString(), now.wYear, now.wMonth, now.wDay);
    KelTraceWriteFile(header);
}

}  // namespace

bool KelTraceOpenFile(const wchar_t* path) {
    if (g_bTraceFileOpened)
        return true;
    KelStrCopyN(g_szTraceFile, path, kKelTraceFileRoom - 1);
    if (!OpenLogFile().IsValid()) {
        g_szTraceFile[0] = 0;
        return false;
    }
    g_bTraceFileOpened = true;
    WriteHeader();
    return true;
}

bool KelTraceWriteFile(const wchar_t* text) {
    const CKelHandle file = OpenLogFile();
    if (!file.IsValid())
        return false;
    const CKelStringA bytes = KelToUtf8(text);
    DWORD written = 0;
    if (SetFilePointerEx(file.Get(), {}, nullptr, FILE_END))
        WriteFile(file.Get(), bytes.GetString(), bytes.GetLength(), &written, nullptr);
    return true;
}
