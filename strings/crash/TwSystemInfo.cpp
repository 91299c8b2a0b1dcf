// One function for each line of the system information.
#include "strings/crash/TwSystemInfo.h"

#include <windows.h>

#include <climits>

#include "platform/seh-guard.h"
#include "platform/startup-order.h"
#include "portable/base/kel-lock.h"
#include "portable/base/kel-osver.h"
#include "portable/base/kel-tls.h"
#include "portable/file/kel-path.h"
#include "portable/file/kel-stream.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-crypt.h"
#include "portable/text/kel-string-util.h"
#include "strings/crash/TwOsFacts.h"
#include "tw-settings.h"
#include "windows/KelFile.h"
#include "windows/KelSecurity.h"
#include "windows/SafeRegKey.h"

// Builds the plain texts that describe the product, its host program, the system, the memory and
// the screen. TwGetSystemInfoText joins the lines of the helpers below, once it has made sure that
// the version globals they print are filled. Most helpers pass over a failed read, so a missing
// value costs one field and not the whole text. The signature verdict is shared:
// TwCheckModuleSignature writes it under a lock, and ModuleLines calls that function before
// reading it. The memory and screen lines stand apart from this text.
CKelString g_strModuleSignatureState TW_STARTUP(ModuleSignatureState);

namespace {

constexpr wchar_t kProductKey[] = L"Software\\Kelto Systems\\Tarnwick";
constexpr wchar_t kBrowseNewProcessKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BrowseNewProcess";

// A second thread that reports must not read the state while the first still writes it.
CKelLock g_signatureLock TW_STARTUP(ModuleSignatureState);
// Read and written only under g_signatureLock, so a plain bool will do.
bool g_signatureChecked;

// This product has one edition, which has no name.
const CKelString g_strEdition TW_STARTUP(EditionText);

CKelString ReadUserText(const wchar_t* key, const wchar_t* name) {
    CKelString text;
    KelRegReadString(text, HKEY_CURRENT_USER, key, name);
    return text;
}

// -1 when the value is missing.
int32_t ReadProductNumber(const wchar_t* name) {
    // The start value is what a failed read leaves: 0xFFFFFFFF becomes -1 in the cast.
    DWORD number = MAXDWORD;
    KelRegReadDword(number, HKEY_CURRENT_USER, kProductKey, name);
    return static_cast<int32_t>(number);
}

CKelString ReportLanguage() {
    wchar_t value[16] = {};
    GetEnvironmentVariableW(L"U3_ENV_LANGUAGE", value, std::size(value));
    // The variable holds a decimal locale identifier, such as 1031 for German. Zero stands for no
    // usable number and selects the user's own locale.
    const LCID locale = KelStrToL(value, nullptr, 10);
    return KelGetLocaleLangAbbrev(locale != 0 ? locale : LOCALE_USER_DEFAULT);
}

CKelString VersionLine() {
    return KelFormat(L"Version %s (%s, %s)%s\n", TwGetProductVersion().GetString(), g_strEdition.GetString(),
                     ReportLanguage().GetString(), L" " __DATE__ " " __TIME__);
}

// Support's readers expect the fields that this module has no values for.
CKelString InternetExplorerLine() {
    return KelFormat(L"IE: %d.%d.%d bnp=%s lm=0 tb=%d wl=%d tc=0 bc=0 \n", g_nIEVersionMajor, g_nIEVersionMinor,
                     g_nIEVersionBuild, ReadUserText(kBrowseNewProcessKey, L"BrowseNewProcess").GetString(),
                     ReadProductNumber(L"ToolbandVisible"), ReadProductNumber(L"WholeLineToolbar"));
}

CKelString OsLine() {
    const OSVERSIONINFOW& os = g_osVersionInfo;
    // t is the time since Windows started, in seconds. The tick count wraps after about 49.7 days,
    // so t never exceeds 4294967.
    return KelFormat(L"OS: %d.%d build %d (%s) p=%d %s t=%ld\n", os.dwMajorVersion, os.dwMinorVersion, os.dwBuildNumber,
                     os.szCSDVersion, os.dwPlatformId, g_bServerOs ? L"(svr)" : L"", GetTickCount() / 1000);
}

CKelString DataFolderLines() {
    // The OS line has already ended in LF, so the first LF here makes a blank line. A folder
    // without a value still takes up its line.
    return L"\n" + ReadUserText(kProductKey, L"RootUserDataDir") + L"\n" +
           ReadUserText(kProductKey, L"RootUserDataDirPort") + L"\n";
}

CKelString HostProgramLine() {
    if (g_strExePath.IsEmpty())
        g_strExePath = KelGetExePath();
    DWORD high = 0;
    DWORD low = 0;
    // A version of 0.0 in both halves counts as unknown. If the second source fails too, both
    // halves go back to zero, so no partial result is printed.
    const bool known = KelGetFileVersionViaInfo(g_strExePath, high, low) && (high != 0 || low != 0);
    // That browser keeps its version in a DLL.
    if (!known && !(g_strExeName == L"chrome.exe" && KelGetFileVersion(L"chrome.dll", high, low)))
        high = low = 0;
    return g_strExePath + L":" + KelFormatFileVersion(high, low) + L"\n";
}

CKelString ModuleLines() {
    // Must come before the state is read below. A thread that finds another one verifying waits
    // here for the verdict.
    TwCheckModuleSignature();
    CKelString hash;
    CKelString error;
    const bool hashed = TwGetModuleFileHash(hash, error);
    return g_strDllPath + L" - " + g_strModuleSignatureState + L"\nhash: " + (hashed ? hash : error) + L"\n";
}

// Gives 1 for 1 byte and for 1048576, and 2 for 1048577. Zero needs its own case, as 0 - 1 would
// wrap and give 4096.
uint32_t MegabytesRoundedUp(uint32_t bytes) {
    return bytes == 0 ? 0 : ((bytes - 1) >> 20) + 1;
}

// ReleaseDC also wants the window, which a holder that keeps only the HDC cannot supply.
void ReleaseDesktopDc(HDC dc) {
    ReleaseDC(GetDesktopWindow(), dc);
}

int SystemFontHeight(HDC dc) {
    TEXTMETRICW metrics = {};
    // The stock font is not ours to delete, but the previous font must be selected again before
    // the DC is released.
    const HGDIOBJ previous = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    return metrics.tmHeight;
}

}  // namespace

void TwCheckModuleSignature() {
    const CKelLockGuard lock(g_signatureLock);
    // The flag is set before the work, so a verification that faults is not tried again.
    if (std::exchange(g_signatureChecked, true))
        return;
    // A fault in the verifier must not leave the lock held.
    RunContained([] {
        bool noSignature = false;
        CKelString error;
        // The return value says whether there is a verdict at all, and noSignature which one it
        // is.
        if (!KelVerifyFileSignature(g_strDllPath, noSignature, error))
            g_strModuleSignatureState = L"Cannot verify: " + error;
        else
            g_strModuleSignatureState = noSignature ? L"Bad signature, corrupted file" : L"Signature verified, file OK";
    });
}

bool TwGetModuleFileHash(CKelString& hash, CKelString& error) {
    CKelFileStream file;
    if (!file.OpenForRead(g_strDllPath, error))
        return false;
    const int64_t size = file.GetSize();
    if (size < 0)
        return KelFail(error, file.GetErrorText());

    CKelHeapPtr<> bytes;
    // The limit comes first: it keeps the cast to int32_t below from overflowing.
    if (size > INT_MAX || !bytes.Allocate(size))
        return KelFailForMemory(error);
    int32_t count = 0;
    if (!file.Read(bytes, static_cast<int32_t>(size), count, error))
        return false;
    // Covers the bytes that were read, which count tells, rather than the size asked for.
    hash = KelMd5HexW(bytes, count);
    return true;
}

CKelString TwGetProductVersion() {
    return KelFormat(L"%d.%d.%d.%d", kProductVersion[0], kProductVersion[1], kProductVersion[2], kProductVersion[3]);
}

CKelString TwGetSystemInfoText() {
    // Zero marks version globals that are not filled yet. The IE and OS lines print them, so this
    // has to precede the joining.
    if (g_osVersionInfo.dwMajorVersion == 0 || g_nIEVersionMajor == 0)
        TwInitOsVersionInfo();
    return VersionLine() + InternetExplorerLine() + OsLine() + DataFolderLines() + HostProgramLine() + ModuleLines();
}

CKelString TwGetMemoryStatusLine() {
    MEMORYSTATUS memory = {};
    GlobalMemoryStatus(&memory);
    return KelFormat(L"Mem %%=%d tp=%ld ap=%ld tf=%ld af=%ld tls=%d", memory.dwMemoryLoad,
                     MegabytesRoundedUp(memory.dwTotalPhys), MegabytesRoundedUp(memory.dwAvailPhys),
                     MegabytesRoundedUp(memory.dwTotalPageFile), MegabytesRoundedUp(memory.dwAvailPageFile),
                     g_nKelTlsIndex);
}

CKelString TwGetScreenInfoLine() {
    // Without a DC only fh and bpx become 0, as the other values do not need one. vl and vt can be
    // negative, when a monitor lies left of or above the primary one.
    const CKelHolder<HDC, ReleaseDesktopDc> dc(GetWindowDC(GetDesktopWindow()));
    const auto metric = GetSystemMetrics;
    return KelFormat(L"fh=%d ic=%dx%d nm=%d bpx=%d pm=%dx%d vs=%dx%d vl=%d vt=%d", dc ? SystemFontHeight(dc) : 0,
                     metric(SM_CXSMICON), metric(SM_CYSMICON), metric(SM_CMONITORS),
                     dc ? GetDeviceCaps(dc, BITSPIXEL) : 0, metric(SM_CXSCREEN), metric(SM_CYSCREEN),
                     metric(SM_CXVIRTUALSCREEN), metric(SM_CYVIRTUALSCREEN), metric(SM_XVIRTUALSCREEN),
                     metric(SM_YVIRTUALSCREEN));
}
