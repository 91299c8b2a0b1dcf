// The one place where a failure becomes a report.
#pragma once

#include <windows.h>

#include "portable/text/kel-string.h"

// Logs the failure, writes the archive and asks the user whether to send it, all on the calling thread.
// Nothing is sent without a Yes. Unless `showDuplicates`, the exception that this thread reported last is dropped.
// A failure inside the report ends it and starts no other. `pointers` may be null.
// The process makes one report at a time: one on another thread waits until this one has ended. The report is the
// memory-full notice when `memoryFull`, or when the last error says so and memory is short now.
void TwReportBadError(EXCEPTION_POINTERS* pointers, const CKelString& message, bool memoryFull, bool showDuplicates,
                      int reserved) noexcept;
