// Passes the engine's calls on to the script of a prompt dialog.
#include "bridge/dom/prompt-proxy.h"

#include "bridge/dom/dom-support.h"
#include "bridge/tw-firefox-proxy.h"
#include "bridge/tw-js-callback.h"

CTwFirefoxPromptProxyImpl::CTwFirefoxPromptProxyImpl() = default;
CTwFirefoxPromptProxyImpl::~CTwFirefoxPromptProxyImpl() = default;

bool CTwFirefoxPromptProxyImpl::Bind(CJSCallback* callback, CTarnwickProxy* owner) {
    m_owner = owner;
    m_callback = callback;
    return callback != nullptr;
}

// Accepting closes the dialog, upon which the engine may drop its last reference while the script still runs.
template <class Call>
HRESULT CTwFirefoxPromptProxyImpl::WithScript(Call&& call) {
    return ComGuard([&] {
        const CKelComPtr self(this);
        const CKelComPtr script(m_callback);
        return call(script.Get());
    });
}

STDMETHODIMP CTwFirefoxPromptProxyImpl::GetUrl(BSTR* url) {
    if (!url)
        return E_POINTER;
    return WithScript([&](CJSCallback* script) {
        return TwHandOutText(script ? script->CallGetString(L"GetUrl") : CKelString(), *url);
    });
}

STDMETHODIMP CTwFirefoxPromptProxyImpl::GetField(BSTR name, BSTR* value) {
    if (!value)
        return E_POINTER;
    return WithScript([&](CJSCallback* script) {
        CKelString text;
        return script && script->CallGetField(name, text) ? TwHandOutText(text, *value) : S_FALSE;
    });
}

STDMETHODIMP CTwFirefoxPromptProxyImpl::PutField(BSTR name, BSTR value) {
    return WithScript([&](CJSCallback* script) {
        if (script)
            script->CallPutField(name, value);
        return S_OK;
    });
}

STDMETHODIMP CTwFirefoxPromptProxyImpl::Accept() {
    return WithScript([](CJSCallback* script) {
        if (script)
            script->CallAccept();
        return S_OK;
    });
}
