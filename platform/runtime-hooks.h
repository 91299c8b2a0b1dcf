// Hooks for the runtime's errors, which this toolchain's runtime does not offer.
// They are state of this module alone, so nothing outside it points into it once it has unloaded.
#pragma once

#include <windows.h>

#include <cstdint>

// Sees each structured exception that one of the module's guards declines. It must not throw.
using SehTranslator = void (*)(unsigned code, EXCEPTION_POINTERS* pointers);
// The process ends when one of these returns.
using FatalErrorHandler = void (*)();
using InvalidParameterHandler = void (*)(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                                         unsigned line, uintptr_t reserved);

// For the calling thread.
void SetSehTranslator(SehTranslator translator);
SehTranslator GetSehTranslator();
void SetTerminateHandler(FatalErrorHandler handler);

// For every thread.
void SetPureCallHandler(FatalErrorHandler handler);
void SetInvalidParameterHandler(InvalidParameterHandler handler);

// For wrappers of runtime functions, which then return their error as usual.
void RaiseInvalidParameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file, unsigned line);
