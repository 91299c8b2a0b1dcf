// The written form of a JSON text. A whole tree is written by CKelJsonValue::Write.
#pragma once

#include "portable/text/kel-string.h"

// `escaped` is ASCII without '<' and '>', fit to stand between double quotes; it may be `value` itself.
// No quotes are needed for the empty text, nor for a letter followed by letters and digits.
void KelJsonEscapeString(CKelString& escaped, const CKelString& value, bool& needsQuotes);
