// Hands reports of programming errors to the installed hook, or else to the tracer.
#include "portable/trace/kel-assert.h"

#include "portable/text/kel-char.h"
#include "portable/trace/kel-trace.h"

KelAssertHook g_pfnAssertHook = nullptr;

CKelAssertException* CKelAssertException::Instance() {
    static constinit CKelAssertException instance;
    return &instance;
}

void KelSetAssertHook(KelAssertHook hook) {
    g_pfnAssertHook = hook;
}

void KelAssertReport(const char* file, int32_t line, int32_t error, const wchar_t* text, bool fatal) {
    if (g_pfnAssertHook && g_pfnAssertHook(file, line, error, text, fatal))
        return;
    KelTrace(L"!!!ASSERT: %S (%d): error=%d, %s(%d)\n\n", file, line, error, KelOrEmpty(text), fatal);
}

void KelReportAtlThrow(HRESULT error, const char* file, int32_t line) {
    KelAssertReport(file, line, error, L"AtlThrow", false);
}
