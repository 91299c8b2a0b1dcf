// The frame as a window, a document and a property bag.
#include "bridge/dom/browser.h"
#include "bridge/dom/frame.h"
#include "bridge/dom/frames-collection.h"
#include "bridge/dom/ready-state.h"
#include "bridge/tw-js-callback.h"
#include "bridge/tw-proxy-sites.h"

namespace {

enum Site { kNullProperty = 1631 };

HRESULT AskScript(CKelComPtr<CJSCallback> script, const wchar_t* function, CKelString& text) {
    if (!script)
        return E_FAIL;
    text = script->CallGetString(function);
    return S_OK;
}

}  // namespace

STDMETHODIMP CTwBrowserFrameImpl::get_frames(IHTMLFramesCollection2** frames) {
    if (!frames)
        return E_POINTER;
    *frames = nullptr;
    const CTwBrowserImpl* browser = GetBrowser();
    if (!browser || !m_isTop)
        return S_OK;
    return ComGuard([&] {
        const CKelComPtr children = CComObject<CHTMLFramesCollectionImpl>::Create();
        if (!children)
            return E_OUTOFMEMORY;
        for (const auto& entry : browser->GetFrames()) {
            if (entry.value != this && !children->Add(entry.value))
                return E_OUTOFMEMORY;
        }
        return children.CopyTo(frames);
    });
}

STDMETHODIMP CTwBrowserFrameImpl::get_all(IHTMLElementCollection** elements) {
    return elements ? m_elements.CopyTo(elements) : E_INVALIDARG;
}

STDMETHODIMP CTwBrowserFrameImpl::get_readyState(BSTR* state) {
    return state ? ComGuard([&] { return TwHandOutText(TwDocumentReadyState(m_readyState), *state); }) : E_INVALIDARG;
}

STDMETHODIMP CTwBrowserFrameImpl::get_URL(BSTR* url) {
    return get_LocationURL(url);
}

STDMETHODIMP CTwBrowserFrameImpl::get_parentWindow(IHTMLWindow2** window) {
    return window ? TwHandOutObject(this, *window) : E_INVALIDARG;
}

STDMETHODIMP CTwBrowserFrameImpl::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
    return ComGuard([&] {
        if (!KelExpect(name && value, kProxyStem, kNullProperty))
            return E_POINTER;
        const CKelComPtr self(this);
        CKelString text;
        const HRESULT read = ReadProperty(name, text);
        return FAILED(read) ? read : TwHandOutText(text, *value);
    });
}

HRESULT CTwBrowserFrameImpl::ReadProperty(const CKelString& name, CKelString& text) {
    if (name == L"browser-type") {
        text = L"firefox";
        return S_OK;
    }
    if (name == L"version") {
        text.Format(L"%s %s %s", kProductVersionText, L"" __DATE__, L"" __TIME__);
        return S_OK;
    }
    if (name == L"browser-content-rect") {
        CKelComPtr<CJSCallback> script;
        return GetFrameCallback(script) ? AskScript(script, L"GetContentRect", text) : E_FAIL;
    }
    if (name == L"browser-selection-text")
        return AskScript(m_callback, L"GetSelectionText", text);
    if (name == L"toolbar-search-query")
        return AskScript(m_callback, L"GetSearchQuery", text);
    return E_NOTIMPL;
}
