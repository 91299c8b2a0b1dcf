// Paths and well-known places.
#include "portable/file/kel-path.h"

#include <windows.h>

#include <string_view>

#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"

namespace {

constexpr char kStem[] = "kel-file";
enum Site { kSlashInPath = 173 };

// GetTempFileNameW puts the folder, three units of the prefix, four of the number and ".tmp" into MAX_PATH units.
// Windows refuses a longer folder; Wine writes past the buffer's end, or leaves it without its terminator.
constexpr int kMostTempFileFolderUnits = MAX_PATH - 14;

constexpr wchar_t kLongPrefix[] = LR"(\\?\)";
constexpr wchar_t kLongUncPrefix[] = LR"(\\?\UNC)";

bool IsSlash(wchar_t unit) {
    return unit == L'\\' || unit == L'/';
}

bool IsDriveLetter(wchar_t unit) {
    return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z');
}

bool StartsWithTwoBackslashes(const wchar_t* path) {
    return path && path[0] == L'\\' && path[1] == L'\\';
}

CKelString CutAtLast(const CKelString& path, wchar_t unit) {
    const int position = path.ReverseFind(unit);
    return position < 0 ? path : path.Left(position);
}

CKelString RemoveTrailing(const CKelString& path, wchar_t unit) {
    return path.GetView().ends_with(unit) ? path.Left(path.GetLength() - 1) : path;
}

}  // namespace

bool KelIsAbsolutePath(const wchar_t* path) {
    return StartsWithTwoBackslashes(path) || (path && IsDriveLetter(path[0]) && path[1] == L':');
}

bool KelIsLocalFilePath(const wchar_t* path) {
    if (!path || !path[0])
        return false;
    return (IsSlash(path[0]) && IsSlash(path[1])) || (path[1] == L':' && IsSlash(path[2]));
}

bool KelIsUncPath(const wchar_t* path) {
    return StartsWithTwoBackslashes(path) && path[2] != L'\\' && path[2] != L'=';
}

bool KelFileExists(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool KelPathExists(const wchar_t* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

CKelString KelPathGetFolder(const CKelString& path) {
    return path.Left(path.ReverseFind(L'\\'));
}

CKelString KelPathGetFileName(const CKelString& path) {
    return path.Mid(path.ReverseFind(L'\\') + 1);
}

CKelString KelPathRemoveExtension(const CKelString& path) {
    return CutAtLast(path, L'.');
}

CKelString KelPathRemoveBackslash(const CKelString& path) {
    return RemoveTrailing(path, L'\\');
}

CKelString KelPathRemoveSlash(const CKelString& path) {
    return RemoveTrailing(path, path.GetView().ends_with(L'/') ? L'/' : L'\\');
}

CKelString KelPathAddBackslash(const CKelString& path) {
    return path.IsEmpty() || path.GetView().ends_with(L'\\') ? path : path + L'\\';
}

CKelString KelPathCombine(const CKelString& folder, const CKelString& name) {
    const bool nameHasBackslash = name.GetView().starts_with(L'\\');
    return KelPathRemoveBackslash((nameHasBackslash ? KelPathRemoveBackslash(folder) : KelPathAddBackslash(folder)) +
                                  name);
}

void KelToBackslashes(CKelString& path, bool check) {
    const int slashes = path.Replace(L'/', L'\\');
    KelRequire(!check || slashes == 0, kStem, kSlashInPath);
}

CKelString KelGetLongPath(const CKelString& path) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetLongPathNameW(path, buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? CKelString(buffer) : path;
}

bool KelMakeLongPath(const CKelString& path, CKelString& longPath, KelResult& code, CKelString& text) {
    if (path.GetView().starts_with(kLongPrefix))
        longPath = path;
    else if (KelIsUncPath(path))
        longPath = kLongUncPrefix + path.Mid(1);
    else if (KelIsAbsolutePath(path))
        longPath = kLongPrefix + path;
    else
        return KelFail(code, text, KelResult::BadInput, L"not absolute file path: " + path);
    return true;
}

CKelString KelGetExePath() {
    wchar_t buffer[MAX_PATH + 1] = {};  // older systems do not terminate a path that they cut
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return buffer;
}

CKelString KelGetExeFolder() {
    return CutAtLast(KelGetExePath(), L'\\');
}

bool KelGetSystemTempPath(CKelString& folder, KelResult& code, CKelString& text) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    if (length == 0 || length >= MAX_PATH) {
        const DWORD error = length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW;
        return KelFail(text, L"cannot get temp folder: " + KelGetFileErrorText(error, code));
    }
    folder = KelPathRemoveSlash(KelGetLongPath(buffer));
    return true;
}

bool KelGetTempFileName(const wchar_t* folder, const wchar_t* prefix, CKelString& path) {
    if (lstrlenW(folder) > kMostTempFileFolderUnits) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    wchar_t buffer[MAX_PATH];
    if (!GetTempFileNameW(folder, prefix, 0, buffer))
        return false;
    path = buffer;
    return true;
}

bool KelCreateTempFile(const wchar_t* prefix, CKelString& path, KelResult& code, CKelString& text) {
    CKelString folder;
    if (!KelGetSystemTempPath(folder, code, text))
        return false;
    if (!KelGetTempFileName(folder, prefix ? prefix : L"bvtm", path))
        return KelFail(text, L"cannot get temp file name: " + KelGetFileErrorText(GetLastError(), code));
    return true;
}
