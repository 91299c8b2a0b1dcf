// Decides which failures are reported. Every hook runs on the thread that failed.
#pragma once

#include <windows.h>

#include <cstdint>

// For DllMain, at process attach and at every thread attach.
void TwInitCrashHandling(bool processAttach);
// The translator and the terminate handler are the calling thread's only.
void TwSetCrtErrorHandlers();

bool TwIsCrashReportingDisabled();

// The exports' filter. It reports the fatal kinds of exception and always declines, so the host's handlers follow.
int SEHExceptionFilter(unsigned code, EXCEPTION_POINTERS* pointers);

// Keeps the translator's name apart from that of the system's function, which is never called or installed.
namespace TwCrash {
// Reports an exception of any kind whose stack holds a frame of the product's modules.
void UnhandledExceptionFilter(unsigned code, EXCEPTION_POINTERS* pointers);
}  // namespace TwCrash

void TwUnhandledExceptionFilter();
void TwPureCallHandler();
void TwInvalidParameterHandler(const wchar_t* expression, const wchar_t* function, const wchar_t* file, unsigned line,
                               uintptr_t reserved);

// Records a non-fatal assertion in the mini-trace. Reports a fatal one and throws CKelAssertException*.
int TwAssertHook(const char* file, int32_t line, int32_t error, const wchar_t* text, bool fatal);

// `pointers` and `message` may be null.
void TwReportException(EXCEPTION_POINTERS* pointers, const wchar_t* message, bool showDuplicates, int reserved);
