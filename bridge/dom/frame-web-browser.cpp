// The frame as a web browser.
#include "bridge/dom/browser.h"
#include "bridge/dom/frame.h"
#include "bridge/tw-js-callback.h"
#include "portable/base/kel-osver.h"

namespace {

bool AsksForNewWindow(const VARIANT* targetFrameName) {
    return targetFrameName && targetFrameName->vt == VT_BSTR && CKelString(targetFrameName->bstrVal) == L"_blank";
}

}  // namespace

STDMETHODIMP CTwBrowserFrameImpl::Navigate(BSTR url, VARIANT*, VARIANT* targetFrameName, VARIANT*, VARIANT*) {
    return ComGuard([&] {
        const CKelComPtr self(this);
        CKelComPtr<CJSCallback> script;
        const wchar_t* target = AsksForNewWindow(targetFrameName) ? L"new" : L"";
        return GetCallback(script) && script->CallNavigate(url, target) ? S_OK : E_FAIL;
    });
}

STDMETHODIMP CTwBrowserFrameImpl::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                                            VARIANT*) {
    if (!url || url->vt != VT_BSTR)
        return E_INVALIDARG;
    CComVariant headers;
    return Navigate(url->bstrVal, flags, targetFrameName, postData, &headers);
}

STDMETHODIMP CTwBrowserFrameImpl::ShowBrowserBar(VARIANT*, VARIANT* show, VARIANT*) {
    if (!show)
        return E_POINTER;
    return ComGuard([&] {
        const CKelComPtr self(this);
        const CKelComPtr owner(GetBrowser());
        if (!owner)
            return E_FAIL;
        CTwBrowserImpl::Flags& flags = owner->GetFlags();
        flags.toolbarShown = show->boolVal != VARIANT_FALSE;
        if (!CallBrowserCallbackBool(L"ShowToolbar", flags.toolbarShown))
            return E_FAIL;
        // The script may have had the frame dropped: it then asks nothing, and the flags are no longer its own.
        const auto ask = [&](const wchar_t* function, bool& flag) {
            if (GetBrowser() == owner.Get())
                flag = CallBrowserCallback(function);
        };
        ask(L"IsToolbarShown", flags.toolbarShown);
        ask(L"IsFullScreen", flags.fullScreen);
        return S_OK;
    });
}

STDMETHODIMP CTwBrowserFrameImpl::get_Document(IDispatch** document) {
    return document ? TwHandOutObject(static_cast<IHTMLDocument2*>(this), *document) : E_INVALIDARG;
}

STDMETHODIMP CTwBrowserFrameImpl::get_LocationURL(BSTR* url) {
    return url ? TwHandOutText(m_url, *url) : E_INVALIDARG;
}

STDMETHODIMP CTwBrowserFrameImpl::get_Busy(VARIANT_BOOL* busy) {
    return busy ? TwHandOutFlag(false, *busy) : E_INVALIDARG;
}

STDMETHODIMP CTwBrowserFrameImpl::get_Name(BSTR* name) {
    return name ? ComGuard([&] { return TwHandOutText(L"Tarnwick Plugin", *name); }) : E_INVALIDARG;
}

STDMETHODIMP CTwBrowserFrameImpl::get_HWND(SHANDLE_PTR* window) {
    if (!window)
        return E_INVALIDARG;
    const CTwBrowserImpl* browser = GetBrowser();
    return TwHandOutValue(browser ? reinterpret_cast<SHANDLE_PTR>(browser->GetMozillaWindow()) : 0, *window);
}

STDMETHODIMP CTwBrowserFrameImpl::get_FullName(BSTR* path) {
    return path ? TwHandOutText(g_strExePath, *path) : E_INVALIDARG;
}

STDMETHODIMP CTwBrowserFrameImpl::get_Path(BSTR* folder) {
    return folder ? TwHandOutText(g_strExeFolder, *folder) : E_INVALIDARG;
}

STDMETHODIMP CTwBrowserFrameImpl::GetWindow(HWND* window) {
    if (!window)
        return E_POINTER;
    SHANDLE_PTR handle = 0;
    const HRESULT result = get_HWND(&handle);
    *window = reinterpret_cast<HWND>(handle);
    return result;
}
