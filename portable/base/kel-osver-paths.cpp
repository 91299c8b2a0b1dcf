// Where the host program, this module and the temporary files are.
#include "portable/base/kel-osver.h"

#include <shlwapi.h>

#include <cwchar>

#include "platform/startup-order.h"
#include "portable/file/kel-path.h"
#include "portable/text/kel-string-util.h"
#include "portable/trace/kel-assert.h"

CKelString g_strExePath TW_STARTUP(ModulePaths);
CKelString g_strExeName TW_STARTUP(ModulePaths);
CKelString g_strExeFolder TW_STARTUP(ModulePaths);
CKelString g_strDllPath TW_STARTUP(ModulePaths);
CKelString g_strDllFolder TW_STARTUP(ModulePaths);

namespace {

constexpr char kStem[] = "kel-osver";
enum Site { kNoExePath = 118, kNoLongExePath = 127, kNoDllPath = 146, kNoLongDllPath = 155, kNoDllFolder = 163 };

using PathBuffer = wchar_t[MAX_PATH];

// The path functions answer 0 on failure, and the buffer's size or more when the path does not fit.
bool IsWhole(DWORD length) {
    if (length >= MAX_PATH)
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return length > 0 && length < MAX_PATH;
}

bool FailAt(Site site, CKelString& error, const CKelString& reason) {
    KelAssertReport(kStem, site, 0, reason, false);
    return KelFail(error, reason);
}

bool SetExePaths(CKelString& error) {
    PathBuffer path;
    PathBuffer longPath;
    if (!IsWhole(GetModuleFileNameW(nullptr, path, MAX_PATH)))
        return FailAt(kNoExePath, error, L"Cannot get my EXE path");
    if (!IsWhole(GetLongPathNameW(path, longPath, MAX_PATH))) {
        const CKelString reason = KelGetLastErrorText();
        return FailAt(kNoLongExePath, error, KelFormat(L"Cannot get long EXE path '%s': %s", path, reason.GetString()));
    }
    g_strExePath = longPath;
    g_strExeName = KelPathGetFileName(g_strExePath).MakeLower();
    g_strExeFolder = KelPathGetFolder(g_strExePath);
    return true;
}

bool SetDllPaths(HMODULE module, CKelString& error) {
    PathBuffer path;
    PathBuffer longPath;
    if (!IsWhole(GetModuleFileNameW(module, path, MAX_PATH)))
        return FailAt(kNoDllPath, error, L"Cannot get my DLL path");
    if (!IsWhole(GetLongPathNameW(path, longPath, MAX_PATH)))
        return FailAt(kNoLongDllPath, error, L"Cannot get long DLL path");
    g_strDllPath = longPath;
    g_strDllFolder = KelPathAddBackslash(KelPathGetFolder(g_strDllPath));
    return !g_strDllFolder.IsEmpty() || FailAt(kNoDllFolder, error, L"Cannot get my DLL folder");
}

// "D:", or the share when Windows runs from the network.
CKelString WindowsDrive() {
    PathBuffer path;
    if (!IsWhole(GetWindowsDirectoryW(path, MAX_PATH)) || !PathStripToRootW(path))
        return L"C:";
    KelStripTrailingBackslash(path);
    return KelIsAbsolutePath(path) ? path : L"C:";
}

bool FindTempFolder(CKelString& folder) {
    PathBuffer path;
    if (IsWhole(GetTempPathW(MAX_PATH, path)) && KelIsFolderWritable(path, L"tw")) {
        folder = KelStripTrailingBackslash(path);
        return true;
    }
    folder = WindowsDrive() + L"\\_tw";
    // Whoever made it, even a moment ago, it only has to be there.
    return CreateDirectoryW(folder, nullptr) || PathIsDirectoryW(folder);
}

}  // namespace

bool KelGetModulePaths(HMODULE module, CKelString& error) {
    return SetExePaths(error) && (!module || SetDllPaths(module, error));
}

bool KelInitModulePaths(HMODULE module) {
    CKelString error;
    return KelGetModulePaths(module, error);
}

bool KelGetTempFolder(wchar_t* buffer, int size) {
    CKelString folder;
    if (!FindTempFolder(folder) || folder.GetLength() >= size)
        return false;
    lstrcpynW(buffer, folder, size);
    return true;
}

bool KelIsFolderWritable(const wchar_t* folder, const wchar_t* prefix) {
    CKelString probe;
    if (!KelGetTempFileName(folder, prefix, probe))
        return false;
    DeleteFileW(probe);
    return true;
}

wchar_t* KelStripTrailingBackslash(wchar_t* text) {
    const size_t length = text ? std::wcslen(text) : 0;
    if (length > 0 && text[length - 1] == L'\\')
        text[length - 1] = 0;
    return text;
}
