// The version resources of files, and opening files through the shell.
#pragma once

#include <windows.h>

#include <shlwapi.h>

#include "portable/text/kel-string.h"

// A version block above 16 KiB is a non-fatal assertion and a failure; KelGetVersionInfo has no such limit.
[[nodiscard]] bool KelGetFixedFileInfo(const wchar_t* path, VS_FIXEDFILEINFO& info);
[[nodiscard]] bool KelGetFileVersion(const wchar_t* path, DWORD& high, DWORD& low);
[[nodiscard]] bool KelGetModuleVersion(HMODULE module, DWORD& high, DWORD& low);
// "1.2.3.4"
CKelString KelFormatFileVersion(DWORD high, DWORD low);

// Every output is optional. The texts come from the language-neutral Unicode table, and are empty where it has none.
[[nodiscard]] bool KelGetVersionInfo(const wchar_t* path, VS_FIXEDFILEINFO* info, CKelString* productName,
                                     CKelString* productVersion, CKelString* fileVersion);
[[nodiscard]] bool KelGetFileVersionViaInfo(const wchar_t* path, DWORD& high, DWORD& low);

// Loads the DLL and asks its DllGetVersion: the major version in the high word, the minor in the low; 0 on failure.
DWORD KelGetDllVersion(const wchar_t* name, DLLVERSIONINFO* info = nullptr);

// `verb`, `parameters` and `exitCode` may be null. The exit code is 0xFFFFFFFF unless a process was waited for.
// With `pump`, the thread's messages are dispatched during the wait.
[[nodiscard]] bool KelShellEx(const wchar_t* file, const wchar_t* verb, const wchar_t* parameters, bool wait,
                              HWND owner, DWORD* exitCode, CKelString& error, bool pump);
[[nodiscard]] bool KelShellExecuteVerb(const wchar_t* file, const wchar_t* verb, CKelString& error);

// Dispatches the thread's waiting messages. False on meeting WM_QUIT, which stays queued.
bool KelPumpMessages();
