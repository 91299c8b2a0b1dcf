// The frame's identity, its housekeeping and its events.
#include "bridge/dom/frame.h"

#include <exdispid.h>
#include <mshtmdid.h>
#include <olectl.h>

#include "bridge/dom/browser.h"
#include "bridge/tw-engine-module.h"
#include "bridge/tw-js-callback.h"
#include "bridge/tw-proxy-sites.h"

namespace {

enum Site { kNoOwner = 1216 };

void Fire(CComConnectionPoint& point, DISPID event, std::span<VARIANT> argumentsLastFirst = {}) {
    TwCallEngine([&] {
        point.Fire(event, argumentsLastFirst);
        return true;
    });
}

void FireNavigation(CComConnectionPoint& point, DISPID event, IWebBrowser2* navigated, VARIANT* url) {
    const CKelComPtr held(navigated);
    VARIANT arguments[2] = {};
    arguments[0].vt = VT_BYREF | VT_VARIANT;
    arguments[0].pvarVal = url;
    arguments[1].vt = VT_DISPATCH;
    arguments[1].pdispVal = navigated;
    Fire(point, event, arguments);
}

}  // namespace

CTwBrowserFrameImpl::CTwBrowserFrameImpl() : CTwFirefoxPromptListenerCP(*this, *this) {}
CTwBrowserFrameImpl::~CTwBrowserFrameImpl() = default;

IUnknown* CTwBrowserFrameImpl::FindInterface(REFIID id) {
    return ComFindInterface(
        id, {
                ComPart<ITarnwickJSHostFirefox>(this),
                ComPart<ITarnwickJSHost>(this),
                ComPart<IMozPromptDialogListener>(this),
                ComPart<IOleWindow>(this),
                ComPart<IServiceProvider>(this),
                ComPart<IWebBrowser>(this),
                ComPart<IWebBrowserApp>(this),
                ComPart<IWebBrowser2>(this),
                ComPart<IHTMLWindow2>(this),
                ComPart<IHTMLDocument>(this),
                ComPart<IHTMLDocument2>(this),
                ComPart<IConnectionPointContainer>(this),
                // Engines ask for these three ids and expect the connection point, not the event interface.
                {__uuidof(DWebBrowserEvents), &m_browserEvents},
                {__uuidof(DWebBrowserEvents2), &m_browserEvents2},
                {__uuidof(HTMLWindowEvents), &m_windowEvents},
                ComPart<IPropertyBag>(this),
            });
}

HRESULT CTwBrowserFrameImpl::FindService(REFGUID service, REFIID id, void*& object) {
    const bool offered = service == __uuidof(IWebBrowserApp) || service == __uuidof(IHTMLDocument2);
    return offered ? QueryInterface(id, &object) : E_NOINTERFACE;
}

void CTwBrowserFrameImpl::SetFrameInfo(CJSCallback* callback, CTwBrowserImpl* owner, const CKelString& id) {
    if (!KelRequire(owner, kProxyStem, kNoOwner))
        return;
    m_id = id;
    m_owner = owner;
    m_dropped = false;
    CJSCallback::HandOver(m_callback, callback);
    m_callback = callback;
    m_elements.Release();
}

void CTwBrowserFrameImpl::MakeTopFrameOf(CTwBrowserImpl* owner) {
    m_isTop = true;
    m_owner = owner;
}

void CTwBrowserFrameImpl::Reset(CJSCallback* successor) {
    CJSCallback::HandOver(m_callback, successor);
    m_callback.Release();
    m_readyState.Empty();
    m_url.Empty();
    m_elements.Release();
}

// The page that the engine fills in a dropped frame may be gone, and the browser's script would fill its tab's page.
void CTwBrowserFrameImpl::Drop() {
    Reset();
    m_dropped = true;
}

void CTwBrowserFrameImpl::HandOver(CJSCallback* successor) const {
    CJSCallback::HandOver(m_callback, successor);
}

bool CTwBrowserFrameImpl::GetFrameCallback(CKelComPtr<CJSCallback>& callback) const {
    callback = m_callback;
    return callback || GetCallback(callback);
}

bool CTwBrowserFrameImpl::GetCallback(CKelComPtr<CJSCallback>& callback) const {
    const CTwBrowserImpl* browser = GetBrowser();
    callback = browser ? browser->GetCallback() : nullptr;
    return callback != nullptr;
}

bool CTwBrowserFrameImpl::CallBrowserCallback(const wchar_t* function) {
    const CKelComPtr self(this);
    CKelComPtr<CJSCallback> script;
    return GetCallback(script) && script->CallString(function);
}

bool CTwBrowserFrameImpl::CallBrowserCallbackBool(const wchar_t* function, bool argument) {
    const CKelComPtr self(this);
    CKelComPtr<CJSCallback> script;
    if (!GetCallback(script))
        return false;
    script->CallStringBool(function, argument);
    return true;
}

void CTwBrowserFrameImpl::FireNavigateComplete2(IWebBrowser2* navigated, VARIANT* url) {
    FireNavigation(m_browserEvents2, DISPID_NAVIGATECOMPLETE2, navigated, url);
}

void CTwBrowserFrameImpl::FireDocumentComplete(IWebBrowser2* navigated, VARIANT* url) {
    FireNavigation(m_browserEvents2, DISPID_DOCUMENTCOMPLETE, navigated, url);
}

void CTwBrowserFrameImpl::FireWindowOnLoad() {
    Fire(m_windowEvents, DISPID_HTMLWINDOWEVENTS_ONLOAD);
}

void CTwBrowserFrameImpl::FireWindowOnUnload() {
    Fire(m_windowEvents, DISPID_HTMLWINDOWEVENTS_ONUNLOAD);
}

void CTwBrowserFrameImpl::FireDocumentOnReadyStateChange() {
    Fire(m_documentEvents, DISPID_READYSTATECHANGE);
}
