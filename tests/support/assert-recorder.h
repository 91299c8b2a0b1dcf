// Catches the library's assertion reports for a scope.
#pragma once

#include <string>
#include <vector>

#include "portable/trace/kel-assert.h"

class AssertRecorder {
public:
    // The product's hook throws; without a hook a fatal assertion returns.
    enum class OnFatal { Return, Throw };

    struct Report {
        std::string stem;
        int32_t site;
        int32_t error;
        bool fatal;
    };

    explicit AssertRecorder(OnFatal onFatal = OnFatal::Return) : m_onFatal(onFatal) {
        s_current = this;
        KelSetAssertHook(Record);
    }
    ~AssertRecorder() {
        KelSetAssertHook(m_previousHook);
        s_current = m_outer;
    }
    AssertRecorder(const AssertRecorder&) = delete;
    AssertRecorder& operator=(const AssertRecorder&) = delete;

    // The reports since the last call, as "kel-file:173 kel-string:621". Fatal ones end in '!'.
    std::string Take() {
        std::string text;
        for (const Report& report : reports)
            text +=
                (text.empty() ? "" : " ") + report.stem + ":" + std::to_string(report.site) + (report.fatal ? "!" : "");
        reports.clear();
        return text;
    }

    std::vector<Report> reports;

private:
    static int Record(const char* file, int32_t line, int32_t error, const wchar_t*, bool fatal) {
        s_current->reports.push_back({file ? file : "", line, error, fatal});
        if (fatal && s_current->m_onFatal == OnFatal::Throw)
            throw CKelAssertException::Instance();
        return 1;
    }

    static inline AssertRecorder* s_current = nullptr;
    AssertRecorder* m_outer = s_current;
    KelAssertHook m_previousHook = g_pfnAssertHook;
    OnFatal m_onFatal;
};
