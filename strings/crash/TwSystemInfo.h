// The crash archive's texts about the product and the system. What cannot be read leaves a default or an error text.
#pragma once

#include "portable/text/kel-string.h"

// What the verifier said of this module's file. TwCheckModuleSignature fills it, once in the module's life.
extern CKelString g_strModuleSignatureState;
void TwCheckModuleSignature();

// The MD5 of this module's file, in hexadecimal.
[[nodiscard]] bool TwGetModuleFileHash(CKelString& hash, CKelString& error);

// "1.0.0.0"
CKelString TwGetProductVersion();

// Whole lines, each ending in LF.
CKelString TwGetSystemInfoText();
// These two have no line end.
CKelString TwGetMemoryStatusLine();
CKelString TwGetScreenInfoLine();
