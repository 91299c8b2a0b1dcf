// Evaluates a proxy auto-config script, which can reach the auto-config functions and nothing else.
#pragma once

#include "portable/base/kel-base.h"
#include "portable/text/kel-string.h"

class CKelPacScriptHost;

// Belongs to one thread, on which COM may or may not be initialised; Close leaves that as Load found it.
class CKelPacEvaluator {
public:
    CKelPacEvaluator();
    CKelPacEvaluator(const CKelPacEvaluator&) = delete;
    CKelPacEvaluator& operator=(const CKelPacEvaluator&) = delete;
    ~CKelPacEvaluator();

    // `script` is in the ANSI code page. It replaces the one loaded before, also when it fails to load.
    [[nodiscard]] bool Load(const CKelStringA& script, CKelString& error);
    // `answer` is empty when the script returns something that has no text.
    [[nodiscard]] bool FindProxy(const CKelStringA& host, const CKelStringA& url, CKelStringA& answer,
                                 CKelString& error);
    void Close();

private:
    CKelComPtr<CKelPacScriptHost> m_host;
    bool m_enteredCom = false;
};
