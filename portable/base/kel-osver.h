// Facts about the process and the system that it runs on.
#pragma once

#include <windows.h>

#include "portable/text/kel-string.h"

// Set at start-up by KelGetModulePaths, and read-only from then on.
extern CKelString g_strExePath;
extern CKelString g_strExeName;    // in lower case
extern CKelString g_strExeFolder;  // without a trailing backslash
extern CKelString g_strDllPath;
extern CKelString g_strDllFolder;  // with a trailing backslash

// Set at start-up by KelInitOsInfo.
extern CKelString g_strOsName;
extern bool g_bWinStaVisible;
extern OSVERSIONINFOEXW g_kelOsVersionInfo;

// Sets the host program's paths and, given a module, the DLL's.
[[nodiscard]] bool KelGetModulePaths(HMODULE module, CKelString& error);
bool KelInitModulePaths(HMODULE module);

// Also sets the host program's paths.
[[nodiscard]] bool KelInitOsInfo(CKelString& error);
// Empty for a version that has no name here.
CKelString KelGetOsName(const OSVERSIONINFOEXW& version, bool serverR2);

bool KelIsWow64();
bool KelIsVistaOrLater();

// Internet Explorer's version by the registry, and by its shell library. Every output is optional.
bool KelGetIEVersion(DWORD* major, DWORD* minor, DWORD* build);
bool KelGetShellIEVersion(DWORD* major, DWORD* minor, DWORD* build);

// `rid` receives one of the SECURITY_MANDATORY_..._RID values.
[[nodiscard]] bool KelGetProcessIntegrityLevel(DWORD processId, DWORD* rid, CKelString& error);

// The temporary folder or, when that cannot be written, "\_tw" on the Windows drive, which is then created.
// There is no trailing backslash. `size` includes the terminator; a folder that does not fit is a failure.
[[nodiscard]] bool KelGetTempFolder(wchar_t* buffer, int size);
// Tries it with a temporary file whose name starts with `prefix`. A folder too long for that file's name cannot be
// written.
bool KelIsFolderWritable(const wchar_t* folder, const wchar_t* prefix);

// "ENU" and the like; empty for an unknown locale.
CKelString KelGetLocaleLangAbbrev(LCID locale);

// Copies the value of `name=value` or `name="a value"`, cut to `size` units with the terminator. Only the first
// occurrence of the name counts, in any case. `start` receives its position, `end` the one after what was read.
bool KelGetOptionValue(const wchar_t* commandLine, const wchar_t* name, wchar_t* value, int size,
                       const wchar_t** start = nullptr, const wchar_t** end = nullptr);
// The first occurrence of `part`, or null.
const wchar_t* KelFindNoCase(const wchar_t* text, const wchar_t* part);
// Removes one, in place, and returns `text`, which may be null.
wchar_t* KelStripTrailingBackslash(wchar_t* text);
