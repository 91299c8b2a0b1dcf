// The frame as the engine's scripting host.
#include "bridge/dom/browser.h"
#include "bridge/dom/element-collection.h"
#include "bridge/dom/frame.h"
#include "bridge/tw-firefox-proxy.h"
#include "bridge/tw-js-callback.h"

namespace {

constexpr char kStringStem[] = "kel-string";
enum Site { kNullText = 2168 };

using ScriptTexts = std::array<const wchar_t*, 5>;

// Takes the arguments before the first null one; false when one of them is no text. The other texts stay null.
bool TakeTexts(std::span<VARIANT* const> arguments, ScriptTexts& texts) {
    for (size_t i = 0; i < texts.size() && arguments[i]; ++i) {
        if (arguments[i]->vt != VT_BSTR)
            return false;
        // A null BSTR is the empty text, and must not reach the script as an absent argument.
        texts[i] = arguments[i]->bstrVal ? arguments[i]->bstrVal : L"";
    }
    return true;
}

}  // namespace

STDMETHODIMP CTwBrowserFrameImpl::CallScriptFunction(BSTR name, LONG, VARIANT* argument1, VARIANT* argument2,
                                                     VARIANT* argument3, VARIANT* argument4, VARIANT* argument5,
                                                     VARIANT* result) {
    return ComGuard([&] {
        if (!name)
            KelReportAtlThrow(E_FAIL, kStringStem, kNullText);
        const CKelComPtr self(this);
        return RunScriptFunction(name, std::array{argument1, argument2, argument3, argument4, argument5}, result);
    });
}

HRESULT CTwBrowserFrameImpl::RunScriptFunction(const CKelString& name, std::span<VARIANT* const> arguments,
                                               VARIANT* result) {
    if (name == L"ResetInputElements") {
        m_elements.Release();
        return S_OK;
    }
    CKelComPtr<CJSCallback> script;
    if (!GetFrameCallback(script))
        return E_FAIL;
    ScriptTexts texts = {};
    if (!TakeTexts(arguments, texts))
        return E_INVALIDARG;
    const CKelString answer = script->CallFunction(name, texts[0], texts[1], texts[2], texts[3], texts[4]);
    if (name == L"GetInputElements") {
        m_elements.Release();
        // A frame that its browser dropped meanwhile answers from empty fields.
        if (GetBrowser())
            TwBuildElementCollection(answer, m_elements);
        return S_OK;
    }
    return result ? TwHandOutText(answer, *result) : S_OK;
}

STDMETHODIMP CTwBrowserFrameImpl::get_ShowToolbar(VARIANT_BOOL* show) {
    if (!show)
        return E_INVALIDARG;
    const CTwBrowserImpl* browser = GetBrowser();
    const CTarnwickProxy* proxy = browser ? browser->GetOwner() : nullptr;
    return proxy ? TwHandOutFlag(proxy->GetShowToolbar(), *show) : E_FAIL;
}

STDMETHODIMP CTwBrowserFrameImpl::put_ToolbarShown(VARIANT_BOOL shown) {
    return ComGuard([&] {
        if (CTwBrowserImpl* browser = GetBrowser())
            browser->GetFlags().toolbarShown = shown != VARIANT_FALSE;
        return CallBrowserCallbackBool(L"OnShowToolbar", shown != VARIANT_FALSE) ? S_OK : E_FAIL;
    });
}

STDMETHODIMP CTwBrowserFrameImpl::get_ToolbarState(SHORT* state) {
    if (!state)
        return E_INVALIDARG;
    CTwBrowserImpl* browser = GetBrowser();
    if (!browser)
        return E_FAIL;
    const CTwBrowserImpl::Flags& flags = browser->GetFlags();
    const TwToolbarState hidden = flags.fullScreen ? kTwToolbarHiddenByFullScreen : kTwToolbarHidden;
    return TwHandOutValue(flags.toolbarShown ? kTwToolbarShown : hidden, *state);
}

STDMETHODIMP CTwBrowserFrameImpl::get_PositionFlag(VARIANT_BOOL* flag) {
    if (!flag)
        return E_INVALIDARG;
    CTwBrowserImpl* browser = GetBrowser();
    return browser ? TwHandOutFlag(browser->GetFlags().position, *flag) : E_FAIL;
}
