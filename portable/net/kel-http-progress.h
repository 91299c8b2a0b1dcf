// How the caller of an HTTP request follows its progress, cancels it and receives its log lines. It sits beside the
// sockets, which report each block that they send through it.
#pragma once

#include <cstdint>

#include "portable/base/kel-result.h"
#include "portable/text/kel-string.h"

enum class KelHttpProgressKind : int32_t { Receiving = 0, Sending = 1 };

class CKelHttpProgress {
public:
    virtual ~CKelHttpProgress() = default;

    // False stops the request with the code and the text that the implementation has set.
    virtual bool OnProgress(KelHttpProgressKind kind, int64_t position, KelResult& code, CKelString& text) = 0;
    virtual bool IsCancelled() = 0;
    // Levels run from 1, for trouble, to 3, for every request and response.
    virtual void Log(int32_t level, const CKelString& text) = 0;
    virtual bool IsLogging(int32_t level) = 0;

    // Unless the divisor is 0, a position is reported as (position + base) * multiplier / divisor + offset.
    int64_t scaleDivisor = 0;
    int64_t scaleBase = 0;
    int64_t scaleMultiplier = 0;
    int64_t scaleOffset = 0;
};

// Returns the answer of `progress` to the scaled position; true when it is null or `report` is false.
[[nodiscard]] inline bool KelHttpReportProgress(CKelHttpProgress* progress, KelHttpProgressKind kind, int64_t position,
                                                bool report, KelResult& code, CKelString& text) {
    if (!progress || !report)
        return true;
    if (progress->scaleDivisor != 0) {
        position = (position + progress->scaleBase) * progress->scaleMultiplier / progress->scaleDivisor +
                   progress->scaleOffset;
    }
    return progress->OnProgress(kind, position, code, text);
}
