// Reads the versions of Windows, Internet Explorer and the common controls.
#include "strings/crash/TwOsFacts.h"

#include "portable/base/kel-osver.h"
#include "windows/KelFile.h"

OSVERSIONINFOW g_osVersionInfo;
bool g_bServerOs;
int32_t g_nIEVersionMajor;
int32_t g_nIEVersionMinor;
int32_t g_nIEVersionBuild;
DWORD g_dwComctl32Version;
bool g_bOsVersionInfoReady;

namespace {

void ReadIEVersion() {
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
    if (!KelGetIEVersion(&major, &minor, &build))
        major = minor = build = 0;
    g_nIEVersionMajor = major;
    g_nIEVersionMinor = minor;
    g_nIEVersionBuild = build;
}

void ReadWindowsVersion() {
    g_osVersionInfo = {};
    g_osVersionInfo.dwOSVersionInfoSize = sizeof(g_osVersionInfo);
    GetVersionExW(&g_osVersionInfo);
    if (g_osVersionInfo.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        g_osVersionInfo.dwBuildNumber = LOWORD(g_osVersionInfo.dwBuildNumber);
}

bool IsServer(const OSVERSIONINFOW& version) {
    if (version.dwMajorVersion < 6)
        return version.dwMajorVersion == 5 && version.dwMinorVersion == 2;
    OSVERSIONINFOEXW extended = {};
    extended.dwOSVersionInfoSize = sizeof(extended);
    return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended)) && extended.wProductType != VER_NT_WORKSTATION;
}

}  // namespace

void TwInitOsVersionInfo() {
    if (g_bOsVersionInfoReady)
        return;
    CKelString ignored;
    static_cast<void>(KelInitOsInfo(ignored));
    ReadIEVersion();
    ReadWindowsVersion();
    g_bServerOs = IsServer(g_osVersionInfo);
    g_dwComctl32Version = KelGetDllVersion(L"comctl32.dll");
    g_bOsVersionInfoReady = true;
}
