// The version of Windows and of Internet Explorer, and the user's language.
#include "portable/base/kel-osver.h"

#include <atomic>
#include <cwchar>

#include "platform/startup-order.h"
#include "portable/base/kel-base.h"
#include "portable/base/kel-result.h"
#include "windows/KelFile.h"
#include "windows/SafeRegKey.h"

CKelString g_strOsName TW_STARTUP(OsName);
bool g_bWinStaVisible = false;
OSVERSIONINFOEXW g_kelOsVersionInfo;

namespace {

constexpr int kLanguageRoom = 60;

// Looked up on first use. The guard of a local static would make a semaphore that outlives the module.
std::atomic<decltype(&IsWow64Process)> g_isWow64Process;
std::atomic<BYTE> g_majorVersion;

bool IsWindowStationVisible(HWINSTA station) {
    USEROBJECTFLAGS flags{};
    return GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) && flags.dwFlags != 0;
}

void Store(DWORD* destination, DWORD value) {
    if (destination)
        *destination = value;
}

}  // namespace

CKelString KelGetOsName(const OSVERSIONINFOEXW& version, bool serverR2) {
    const bool workstation = version.wProductType == VER_NT_WORKSTATION;
    const WORD suites = version.wSuiteMask;
    const struct {
        DWORD major;
        DWORD minor;
        bool applies;
        const wchar_t* name;
    } names[] = {
        {6, 0, workstation, L"Vista"},
        {6, 0, true, L"Server 2008"},
        {6, 1, workstation, L"Windows 7"},
        {6, 1, true, L"Server 2008 R2"},
        {6, 2, workstation, L"Windows 8"},
        {6, 2, true, L"Server Windows 8"},
        {5, 2, serverR2, L"Server 2003 R2 "},
        {5, 2, suites == VER_SUITE_STORAGE_SERVER, L"Storage Server 2003"},
        {5, 2, suites == VER_SUITE_WH_SERVER, L"Home Server"},
        {5, 2, workstation, L"XP Pro"},
        {5, 2, true, L"Windows Server 2003"},
        {5, 1, (suites & VER_SUITE_PERSONAL) != 0, L"XP Home"},
        {5, 1, true, L"XP Pro"},
        {5, 0, workstation, L"Win 2000 Pro"},
        {5, 0, (suites & VER_SUITE_DATACENTER) != 0, L"Win 2000 Datacenter Server"},
        {5, 0, (suites & VER_SUITE_ENTERPRISE) != 0, L"Win 2000 Advanced Server"},
        {5, 0, true, L"Win 2000 Server"},
    };
    for (const auto& row : names) {
        if (row.major == version.dwMajorVersion && row.minor == version.dwMinorVersion && row.applies)
            return row.name;
    }
    return {};
}

bool KelInitOsInfo(CKelString& error) {
    g_kelOsVersionInfo = {};
    g_kelOsVersionInfo.dwOSVersionInfoSize = sizeof g_kelOsVersionInfo;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&g_kelOsVersionInfo)))
        return KelFail(error, L"cannot determine OS version");

    g_strOsName = KelGetOsName(g_kelOsVersionInfo, GetSystemMetrics(SM_SERVERR2) != 0);
    if (KelIsWow64())
        g_strOsName += L", Wow32on64";
    if (g_kelOsVersionInfo.dwPlatformId < VER_PLATFORM_WIN32_NT)
        return KelFail(error, L"Brevalon requires at least Windows 2000 to run");

    const HWINSTA station = GetProcessWindowStation();
    if (!station)
        return false;
    g_bWinStaVisible = IsWindowStationVisible(station);
    return KelGetModulePaths(nullptr, error);
}

bool KelIsWow64() {
    if (!g_isWow64Process) {
        const auto address = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process"));
        g_isWow64Process = reinterpret_cast<decltype(&IsWow64Process)>(address);
    }
    const auto isWow64Process = g_isWow64Process.load();
    BOOL wow64 = FALSE;
    return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

bool KelIsVistaOrLater() {
    if (g_majorVersion == 0)
        g_majorVersion = LOBYTE(GetVersion());
    return g_majorVersion > 5;
}

bool KelGetIEVersion(DWORD* major, DWORD* minor, DWORD* build) {
    for (DWORD* part : {major, minor, build})
        Store(part, 0);
    CKelString text;
    KelRegReadString(text, HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Internet Explorer", L"Version");
    if (text.IsEmpty())
        return false;

    int parts[4] = {};
    if (swscanf(text, L"%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]) != 4 || parts[0] == 0)
        return KelGetShellIEVersion(major, minor, build);
    Store(major, parts[0]);
    Store(minor, parts[1]);
    Store(build, parts[2]);
    return true;
}

bool KelGetShellIEVersion(DWORD* major, DWORD* minor, DWORD* build) {
    DLLVERSIONINFO version{};
    if (KelGetDllVersion(L"shdocvw.dll", &version) == 0)
        return false;
    Store(major, version.dwMajorVersion);
    Store(minor, version.dwMinorVersion);
    Store(build, version.dwBuildNumber);
    return true;
}

CKelString KelGetLocaleLangAbbrev(LCID locale) {
    wchar_t name[kLanguageRoom];
    return GetLocaleInfoW(locale, LOCALE_SABBREVLANGNAME, name, kLanguageRoom) ? name : L"";
}
