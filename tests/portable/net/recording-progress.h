// A progress object that keeps what it is told.
#pragma once

#include <vector>

#include "portable/net/kel-http-progress.h"

// Records the positions and log lines it is given, and lets a test refuse further progress by
// setting refuse, which makes OnProgress fail with the code Stopped.
struct RecordingProgress : CKelHttpProgress {
    bool OnProgress(KelHttpProgressKind, int64_t position, KelResult& code, CKelString& text) override {
        positions.push_back(position);
        return !refuse || KelFail(code, text, KelResult::Stopped, L"enough");
    }
    bool IsCancelled() override { return false; }
    // Each entry is the level, a space, the text and a line feed, so tests can search for "2
    // SSL:".
    void Log(int32_t level, const CKelString& text) override { log += KelFormat(L"%d ", level) + text + L'\n'; }
    bool IsLogging(int32_t) override { return false; }

    bool refuse = false;
    std::vector<int64_t> positions;
    CKelString log;
};
