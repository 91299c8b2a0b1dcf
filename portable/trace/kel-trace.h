// The tracer: the prefix of diagnostic lines, and the log file that the debug log is written through.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <ctime>

class CKelCriticalSection;

constexpr uint32_t kKelTraceShortStamp = 1;  // a bit of g_nTraceOptions
constexpr int kKelTraceFileRoom = 260;

extern uint32_t g_nTraceOptions;
extern CKelCriticalSection g_csTrace;
extern bool g_bTraceAtLineStart;
extern wchar_t g_szTraceFile[kKelTraceFileRoom];
extern bool g_bTraceFileOpened;

// Builds one line and discards it: tracer lines have no sink in this product.
void KelTrace(const wchar_t* format, ...);
void KelTraceV(const wchar_t* format, va_list args);

// Writes the local time and the thread id, cut to `room` units with the terminator, and returns the length.
int KelTraceLinePrefix(wchar_t* buffer, int room);

// The first success fixes the log file for the life of the module and appends a header to it.
bool KelTraceOpenFile(const wchar_t* path);
// Appends `text` as UTF-8. False when the file cannot be opened; it is never held open. Takes no lock.
bool KelTraceWriteFile(const wchar_t* text);

// As wcsftime: 0 when the text does not fit.
int KelWcsFTime(wchar_t* buffer, int room, const wchar_t* format, const tm* time);
