// The evaluator: COM on the calling thread, the script host's life and the error texts.
#include "portable/http/proxy/kel-pac-evaluator.h"

#include "portable/base/kel-result.h"
#include "portable/http/proxy/kel-pac-script-host.h"

CKelPacEvaluator::CKelPacEvaluator() = default;

CKelPacEvaluator::~CKelPacEvaluator() {
    Close();
}

bool CKelPacEvaluator::Load(const CKelStringA& script, CKelString& error) {
    Close();
    // This fails on a thread of the multithreaded apartment, which serves as well.
    m_enteredCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    m_host = CComObject<CKelPacScriptHost>::Create();
    const HRESULT result = m_host ? m_host->Init(script) : E_OUTOFMEMORY;
    if (SUCCEEDED(result))
        return true;
    Close();
    return KelFail(error, KelFormat(L"cannot init: err=%X", result));
}

bool CKelPacEvaluator::FindProxy(const CKelStringA& host, const CKelStringA& url, CKelStringA& answer,
                                 CKelString& error) {
    if (!m_host)
        return KelFail(error, L"not initialized");
    const HRESULT result = m_host->FindProxyForUrl(url, host, answer);
    return SUCCEEDED(result) || KelFail(error, KelFormat(L"cannot translate: err=%X", result));
}

void CKelPacEvaluator::Close() {
    if (m_host)
        m_host->Close();
    m_host.Release();
    if (std::exchange(m_enteredCom, false))
        CoUninitialize();
}
