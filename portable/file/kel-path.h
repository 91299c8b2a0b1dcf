// Taking paths apart and putting them together, and the places of the host program and of temporary files.
#pragma once

#include "portable/base/kel-result.h"
#include "portable/text/kel-string.h"

// Starts with two backslashes, or with a drive letter and a colon. Null is no path.
bool KelIsAbsolutePath(const wchar_t* path);
// Starts with two slashes, or with one character, a colon and a slash; the slashes may lean either way.
bool KelIsLocalFilePath(const wchar_t* path);
// Starts with two backslashes that neither a third nor '=' follows.
bool KelIsUncPath(const wchar_t* path);

// A folder is not a file.
bool KelFileExists(const wchar_t* path);
bool KelPathExists(const wchar_t* path);

// The text before the last backslash; empty when there is none.
[[nodiscard]] CKelString KelPathGetFolder(const CKelString& path);
// The text after the last backslash; all of it when there is none.
[[nodiscard]] CKelString KelPathGetFileName(const CKelString& path);
// The text before the last dot, even when that dot is in a folder's name.
[[nodiscard]] CKelString KelPathRemoveExtension(const CKelString& path);
// Without one trailing backslash.
[[nodiscard]] CKelString KelPathRemoveBackslash(const CKelString& path);
// Without one trailing slash or backslash.
[[nodiscard]] CKelString KelPathRemoveSlash(const CKelString& path);
// With a trailing backslash, unless the path is empty.
[[nodiscard]] CKelString KelPathAddBackslash(const CKelString& path);
// The two meet in one backslash, and the result loses one trailing backslash.
[[nodiscard]] CKelString KelPathCombine(const CKelString& folder, const CKelString& name);

// With `check`, a slash in the path is also a fatal assertion.
void KelToBackslashes(CKelString& path, bool check = false);

// The path with its 8.3 names spelled out; the path itself when Windows cannot tell.
[[nodiscard]] CKelString KelGetLongPath(const CKelString& path);
// The form of an absolute path that is free of the MAX_PATH limit. A relative path fails.
[[nodiscard]] bool KelMakeLongPath(const CKelString& path, CKelString& longPath, KelResult& code, CKelString& text);

// The host program, not this module. The folder has no trailing backslash.
CKelString KelGetExePath();
CKelString KelGetExeFolder();

// Without a trailing backslash.
[[nodiscard]] bool KelGetSystemTempPath(CKelString& folder, KelResult& code, CKelString& text);
// Creates an empty file in `folder`, whose name starts with the first three characters of `prefix`. False, with the
// last error set, also for a folder of more than MAX_PATH - 14 units, in which the name would not fit.
[[nodiscard]] bool KelGetTempFileName(const wchar_t* folder, const wchar_t* prefix, CKelString& path);
// The same in the system's temporary folder, with null for "bvtm".
[[nodiscard]] bool KelCreateTempFile(const wchar_t* prefix, CKelString& path, KelResult& code, CKelString& text);
