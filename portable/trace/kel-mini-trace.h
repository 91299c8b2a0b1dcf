// The flight recorder: a static ring of the latest trace lines, copied out for the crash archive.
#pragma once

constexpr int kKelMiniTraceUnits = 16384;

// Appends the tracer's prefix and the formatted short form, which carries its own LF. The long form only documents
// the trace point. Allocates nothing, but needs 32 KB of stack.
void KelMiniTrace(const wchar_t* shortFormat, const wchar_t* longFormat, ...);

// Copies the text, oldest unit first and without a terminator, and returns the number of units.
// A buffer too small for all of it receives the newest `size` units.
int KelMiniTraceCopy(wchar_t* buffer, int size);

// Its own inverse.
void KelMiniTraceScramble(void* bytes, int count);
