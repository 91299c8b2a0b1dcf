// Reports of programming errors. The library only reports; the installed hook decides what follows.
#pragma once

#include <windows.h>

#include <cstdint>

// The product's hook ends a fatal assertion by throwing a pointer to the one instance.
class CKelAssertException {
public:
    static CKelAssertException* Instance();
};

// Returns non-zero when it has dealt with the report. `file` and `text` may be null.
using KelAssertHook = int (*)(const char* file, int32_t line, int32_t error, const wchar_t* text, bool fatal);

extern KelAssertHook g_pfnAssertHook;
void KelSetAssertHook(KelAssertHook hook);

// A fatal report may throw CKelAssertException*, and returns when no hook does: the caller must be ready for both.
// `line` is a site number. These stay fixed across builds so that support can group reports.
void KelAssertReport(const char* file, int32_t line, int32_t error, const wchar_t* text, bool fatal);

// Misuse of a string or container. It always returns, and the operation goes on.
void KelReportAtlThrow(HRESULT error, const char* file, int32_t line);

// Reports a fatal assertion unless `condition` holds, and returns the condition.
inline bool KelRequire(bool condition, const char* stem, int32_t site) {
    if (!condition)
        KelAssertReport(stem, site, 0, nullptr, true);
    return condition;
}

// Reports a non-fatal assertion unless `condition` holds, and returns the condition.
inline bool KelExpect(bool condition, const char* stem, int32_t site) {
    if (!condition)
        KelAssertReport(stem, site, 0, nullptr, false);
    return condition;
}
