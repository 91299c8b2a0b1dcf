// The product's debug log, "_tw.log" in the temporary folder, which goes into a crash archive.
#pragma once

#include <windows.h>

// The temporary folder, or its "Low" subfolder where there is one. `size` includes the terminator.
[[nodiscard]] bool TwGetLogTempFolder(wchar_t* buffer, int size);

// Opens the log as the tracer's file (g_szTraceFile) unless it is open, and starts a group of entries in it.
// `commandLine` may be null.
void TwOpenDebugLog(const wchar_t* commandLine);

// These do nothing while the log is closed. A null text is empty.
void TwLogWrite(const wchar_t* text);
// Stamped, a line of the time, `number` and both texts; otherwise just `text1` as it is.
void TwLogLine(const wchar_t* text1, const wchar_t* text2, int number, bool stamped);
void TwLogLineA(const char* utf8Text1, const wchar_t* text2, int number, bool stamped);

// A message box, or an entry in the log where nobody could see one.
void TwSevereMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
