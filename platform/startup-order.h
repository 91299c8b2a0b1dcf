// The order in which the module's global objects are built before DllMain; they are destroyed in reverse after it.
// Every global with a constructor names its row:  CKelLock g_csKelLog TW_STARTUP(DailyLogLock);
#pragma once

enum class StartupRow : int {
    RuntimeLeftovers = 1000,
    RuntimeHooks,
    Tls,
    CrashTurns,
    ModuleSignatureState,
    InterprocessLock,
    HookLock,
    TraceSection,
    OsName,
    ModulePaths,
    TldTable,
    MiniTraceSection,
    EditionText,
    DailyLog,
    DailyLogLock,
    Cursors,
    Colours,
    HttpProxySettings,
    HttpCookieFolder,
    HttpProxyDiscovery,
    SslLock,
    Proxy,
    EngineDllPath,
    LiveJsCallbacks,
};

#define TW_STARTUP(row) __attribute__((init_priority(static_cast<int>(StartupRow::row))))
