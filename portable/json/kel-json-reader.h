// Reads JSON, and the JavaScript literals that resemble it, into a tree. Commas may be missing or repeated.
//
// A failure leaves the holder as it was and gives "source(line): message". Where the input ends inside a value, or a
// closing parenthesis is missing, there is no message: `text` stays as the text reader left it. A string or number
// fails as soon as its text cannot double its room, with the system's message for exhausted memory.
#pragma once

#include <cstdint>

#include "portable/json/kel-json.h"

// The most arrays, objects and argument lists that may lie inside one another.
constexpr int32_t kKelJsonMaxDepth = 256;

// What follows the first value is not examined. A number or identifier needs something after it to end it.
// A blank document fails with "empty".
[[nodiscard]] bool KelJsonParse(const CKelString& json, CKelJsonPtr& root, CKelString& text);
[[nodiscard]] bool KelJsonParseDocument(CKelTextReader& reader, CKelJsonPtr& root, CKelString& text);

// Skips no blanks in front of the value.
[[nodiscard]] bool KelJsonParseValue(CKelTextReader& reader, CKelJsonPtr& value, CKelString& text);

// Reads what follows a backslash.
[[nodiscard]] bool KelJsonParseEscape(CKelTextReader& reader, wchar_t& unit, CKelString& text);

// False when the input ends before anything else comes.
[[nodiscard]] bool KelJsonSkipBlanks(CKelTextReader& reader, CKelString& text);

CKelString KelJsonFormatError(const CKelTextReader& reader, const wchar_t* message);
