// Free functions over strings: encodings, error texts, printable forms, numbers, searches and splitting.
#pragma once

#include <cstdint>

#include "portable/base/kel-result.h"
#include "portable/text/kel-string.h"

// Encodings. The UTF-8 conversions end at a zero character; unpaired surrogates are written as U+FFFD.
CKelStringA KelToUtf8(const CKelString& text);
CKelStringA KelToMultiByte(const CKelString& text, unsigned codePage);  // empty when the conversion fails
// A negative count means up to the terminator. A failure leaves `out` as it was, and `error` quotes the input.
[[nodiscard]] bool KelFromUtf8(const char* bytes, int count, CKelString& out, CKelString& error);
[[nodiscard]] bool KelFromUtf8(const CKelStringA& bytes, CKelString& out, CKelString& error);
// `lenient` does not apply to UTF-8. In any other code page a failure empties `out`.
[[nodiscard]] bool KelMultiByteToWide(const char* bytes, int count, unsigned codePage, bool lenient, CKelString& out,
                                      CKelString& error);
// `room` includes the terminator. Returns the number of units written.
int KelToWcharBuffer(const CKelString& text, wchar_t* buffer, int room);
// The units before the first zero, at most `count` (negative: no limit). Returns `out`.
CKelString& KelStringFromChars(CKelString& out, const wchar_t* units, int count);
void KelHexEncode(const void* bytes, int count, CKelStringA& out);  // lower case
CKelString& KelMakeLower(CKelString& text);

// The system's message followed by "(error 5)" or "(error 0x80004005)".
CKelString KelGetErrorText(int32_t code);
CKelString KelGetLastErrorText();
CKelString KelGetFileErrorText(int32_t code, KelResult& kind);
// Sets `text` to the system's message for exhausted memory and returns false.
bool KelFailForMemory(CKelString& text);

// For messages and logs: CR and tab become \r and \t, other characters outside printable ASCII but LF "&#233;".
// The 8-bit forms stop with "..." after 4096 bytes.
CKelString KelPrintableW(const CKelString& text);
CKelStringA KelPrintableA(const CKelStringA& text);
CKelString KelPrintableAW(const CKelStringA& text);

CKelString KelFormatNumberGrouped(uint64_t value);  // by the user's locale
// Always with a fraction, which is cut and not rounded: "0.5", "100.0", "1.0e+020".
CKelString KelFormatDouble(double value, int maxFractionDigits);
// The length of what the user's locale appends to a whole number: the separator and the fraction digits.
int KelLocaleFractionLength();
CKelStringA KelNewGuidString();  // in registry form

// These read at most `count` digits (negative: no limit), wrap in 32 bits and are true when there was a digit.
bool KelParseDecimal(const wchar_t* units, int count, int& value, const wchar_t** end = nullptr);
bool KelParseHex(const CKelString& text, int start, int count, int& value, int* end = nullptr);
bool KelIsHexDigits(const wchar_t* units, int count);
// Reads decimal digits up to the end or a space; wraps in 64 bits.
[[nodiscard]] bool KelParseUInt64(const CKelStringA& text, uint64_t& value, CKelString& error);

bool KelStartsWith(const CKelString& text, const wchar_t* prefix);
bool KelStartsWithN(const CKelString& text, int count, const wchar_t* prefix);  // `prefix` must be `count` units long
bool KelStartsWithNoCase(const CKelString& text, const wchar_t* prefix);
// The nearest index from `start` on, in either direction, whose unit is in `set`; else -1.
int KelFindOneOf(const CKelString& text, const wchar_t* set, int start, bool backward);

// Splits at the last backslash, which goes to neither side. An output may be the input.
void KelSplitPath(const CKelString& path, CKelString& folder, CKelString& name);
// `program` loses its quotes; `arguments` keeps the space or slash that it begins with.
void KelSplitCommandLine(const CKelString& line, CKelString& program, CKelString& arguments);
