// Buffer-to-buffer conversions between UTF-16 and UTF-8.
#pragma once

enum class KelUtfEnd : int { Complete = 0, Invalid = 1, CutOff = 2, OutputFull = 3 };

// All three read `length` characters (negative: no limit) and stop at a zero character. `room` includes the
// terminator, which is always written; a null destination or a room below 1 measures. They return the number of
// characters produced, without the terminator, and never split a code point.
// With `position`, a bad sequence stops the conversion and its index is stored (else -1); without, it becomes U+FFFD.
int KelUtf16ToUtf8(const wchar_t* source, int length, char* destination, int room, KelUtfEnd* kind = nullptr,
                   int* position = nullptr);
int KelUtf8ToUtf16(const char* source, int length, wchar_t* destination, int room, KelUtfEnd* kind = nullptr,
                   int* position = nullptr);
// A validating copy. It stores no position for a sequence that is cut off.
int KelUtf16ToWchar(const wchar_t* source, int length, wchar_t* destination, int room, KelUtfEnd* kind = nullptr,
                    int* position = nullptr);
