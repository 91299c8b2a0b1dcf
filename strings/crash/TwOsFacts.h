// What a crash report says about the system, recorded once at process attach.
#pragma once

#include <windows.h>

#include <cstdint>

extern OSVERSIONINFOW g_osVersionInfo;
extern bool g_bServerOs;
// All 0 when Internet Explorer's version is unknown.
extern int32_t g_nIEVersionMajor;
extern int32_t g_nIEVersionMinor;
extern int32_t g_nIEVersionBuild;
extern DWORD g_dwComctl32Version;
extern bool g_bOsVersionInfoReady;

// Does nothing after its first call.
void TwInitOsVersionInfo();
