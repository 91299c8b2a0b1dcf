// Writes a minidump of this process.
#pragma once

#include <windows.h>

#include "portable/text/kel-string.h"

// Without `pointers` the dump shows a fault that is raised here for the purpose, and handled.
[[nodiscard]] bool TwWriteMinidumpFile(EXCEPTION_POINTERS* pointers, const CKelString& path, CKelString& error);
