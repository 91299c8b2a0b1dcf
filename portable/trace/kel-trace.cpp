// The tracer's lines and their prefix.
#include "portable/trace/kel-trace.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "platform/runtime-hooks.h"
#include "platform/startup-order.h"
#include "portable/base/kel-lock.h"
#include "portable/base/kel-time.h"
#include "portable/text/kel-format.h"

uint32_t g_nTraceOptions = 0;
CKelCriticalSection g_csTrace TW_STARTUP(TraceSection);
bool g_bTraceAtLineStart = true;

namespace {

enum Site { kNullTimeArgument = 70 };

constexpr int kLineRoom = 32000;
constexpr int kStampRoom = 32;

// Guarded by g_csTrace. It is not on the stack, which may be nearly spent when an assertion is reported.
wchar_t g_line[kLineRoom];

void WriteShortStamp(wchar_t (&stamp)[kStampRoom]) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    KelSPrintfW(stamp, kStampRoom, L"%02d%02d%02d.%03d ", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}

void WriteLongStamp(wchar_t (&stamp)[kStampRoom]) {
    tm now;
    if (!KelTimeToLocalTm(_time64(nullptr), &now) || !KelWcsFTime(stamp, kStampRoom, L"%Y%m%d-%H%M%S: ", &now))
        stamp[0] = 0;
}

}  // namespace

void KelTrace(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    KelTraceV(format, args);
    va_end(args);
}

void KelTraceV(const wchar_t* format, va_list args) {
    const CKelCriticalSectionLock lock(g_csTrace);
    const int prefix = g_bTraceAtLineStart ? KelTraceLinePrefix(g_line, kLineRoom) : 0;
    const int written = KelVSPrintfW(g_line + prefix, kLineRoom - prefix, format, args);
    const int length = prefix + written;
    g_bTraceAtLineStart = written < 0 || length == kLineRoom || (length > 0 && g_line[length - 1] == L'\n');
}

int KelTraceLinePrefix(wchar_t* buffer, int room) {
    if (room < 1)
        return 0;
    wchar_t stamp[kStampRoom];
    if (g_nTraceOptions & kKelTraceShortStamp)
        WriteShortStamp(stamp);
    else
        WriteLongStamp(stamp);
    // Formatted apart, because a number that does not fit is an error and not a cut.
    wchar_t thread[sizeof "t=ffffffff: "];
    KelSPrintfW(thread, std::size(thread), L"t=%x: ", GetCurrentThreadId());
    return std::min(KelSPrintfW(buffer, room, L"%s%s", stamp, thread), room - 1);
}

int KelWcsFTime(wchar_t* buffer, int room, const wchar_t* format, const tm* time) {
    if (room < 1)
        return 0;
    if (!buffer || !format || !time) {
        RaiseInvalidParameter(L"buffer && format && time", L"KelWcsFTime", L"kel-trace", kNullTimeArgument);
        return 0;
    }
    const int length = static_cast<int>(wcsftime(buffer, room, format, time));
    // Wine returns a text that fills the whole room, without its terminator.
    return length < room ? length : 0;
}
