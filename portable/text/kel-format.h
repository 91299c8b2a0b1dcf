// The printf-style formatting core, for 8-bit and UTF-16 formats alike.
//
// Conversions: c s (the format's width), C S (the other width), d i o u x X, e E f g G, p.
// Size prefixes: I64 and ll (64-bit), h (8-bit text), l and w (UTF-16 text); I32, F, L and N have no effect.
// Unlike printf: a precision caps the whole field of a text, and '*' is an error in a number's directive.
#pragma once

#include <cstdarg>

// Writes at most `size` characters, always terminated, and returns their number without the terminator; `size` when
// the text was cut; -1 for a bad format or a number that does not fit. A null `output` measures: texts count exactly,
// numbers as a generous reserve, and a length beyond the range of int gives -1.
int KelVFormat(void* output, int size, bool wide, const void* format, va_list args);

// A negative size gives -1, and a size of 0 counts as 1.
int KelVSPrintfW(wchar_t* buffer, int size, const wchar_t* format, va_list args);
int KelVSPrintfA(char* buffer, int size, const char* format, va_list args);
int KelSPrintfW(wchar_t* buffer, int size, const wchar_t* format, ...);
int KelSPrintfA(char* buffer, int size, const char* format, ...);

int KelVCountW(const wchar_t* format, va_list args);
int KelVCountA(const char* format, va_list args);

namespace detail {

struct KelFormatOutcome {
    int written;   // as KelVFormat returns it
    int measured;  // what measuring would return; meaningful only when the whole text was written
};

// Writes and measures in one pass, which spares short texts the second one.
template <class Char>
KelFormatOutcome KelFormatAndMeasure(Char* output, int size, const Char* format, va_list args);

}  // namespace detail
