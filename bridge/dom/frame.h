// The emulated frame: one object that the engine sees as a web browser, its window, its document and a scripting host.
#pragma once

#include <array>

#include "bridge/dom/dom-support.h"
#include "bridge/dom/not-impl-browser.h"
#include "bridge/dom/not-impl-document.h"
#include "bridge/dom/not-impl-window.h"
#include "bridge/dom/prompt-listener.h"
#include "bridge/tw-engine-interfaces.h"
#include "platform/com-connection-point.h"
#include "platform/com-service-provider.h"
#include "portable/base/kel-base.h"
#include "portable/text/kel-string.h"

class CJSCallback;
class CTwBrowserImpl;

using CDWebBrowserEvents = CComConnectionPointOf<DWebBrowserEvents>;
using CDWebBrowserEvents2 = CComConnectionPointOf<DWebBrowserEvents2>;
using CDHTMLWindowEvents = CComConnectionPointOf<HTMLWindowEvents>;
using CDHTMLDocumentEvents = CComConnectionPointOf<HTMLDocumentEvents>;

// Made by CComObject<CTwBrowserFrameImpl>::Create. The engine may keep a frame that its browser has dropped; it then
// answers from empty fields. Scripts and sinks may call back with any command, so each member holds what it uses.
class CTwBrowserFrameImpl : public CComObjectRoot,
                            public IDispatchImpl<ITarnwickJSHostFirefox>,
                            public IServiceProviderImpl,
                            public IOleWindow_NotImpl<IOleWindow>,
                            public IWebBrowser2_NotImpl<CHtmlDispatch<IWebBrowser2>>,
                            public IConnectionPointContainerImpl,
                            public IHTMLWindow2_NotImpl<IHTMLFramesCollection2_NotImpl<CHtmlDispatch<IHTMLWindow2>>>,
                            public IHTMLDocument2_NotImpl<CHtmlDispatch<IHTMLDocument2>>,
                            public CTwFirefoxPromptListenerCP,
                            public IPropertyBag {
public:
    COM_ONE_IDENTITY();

    // Also drops the element collection. A null owner is a fatal assertion.
    void SetFrameInfo(CJSCallback* callback, CTwBrowserImpl* owner, const CKelString& id);
    void MakeTopFrameOf(CTwBrowserImpl* owner);
    // Forgets the page: callback, URL, ready state and elements. The id, the owner and being the top frame stay. The
    // callback's function stays live when `successor` wraps it too.
    void Reset(CJSCallback* successor = nullptr);
    // Forgets the page and stops asking the browser, until SetFrameInfo: the frame reaches no script. It keeps its
    // owner, and with it the module, for as long as the engine keeps the frame.
    void Drop();
    // The callback's function stays live after the frame's end when `successor` wraps it too.
    void HandOver(CJSCallback* successor) const;

    bool IsTopFrame() const { return m_isTop; }
    const CKelString& GetId() const { return m_id; }
    const CKelString& GetUrl() const { return m_url; }
    void SetUrl(const CKelString& url) { m_url = url; }
    const CKelString& GetReadyState() const { return m_readyState; }
    void SetReadyState(const CKelString& state) { m_readyState = state; }

    // The frame's own callback, or else its browser's.
    [[nodiscard]] bool GetFrameCallback(CKelComPtr<CJSCallback>& callback) const;
    // The browser's callback.
    [[nodiscard]] bool GetCallback(CKelComPtr<CJSCallback>& callback) const;
    // The answer of the browser's script; false without one.
    bool CallBrowserCallback(const wchar_t* function);
    // Whether the browser has a script to call, whatever that answers.
    bool CallBrowserCallbackBool(const wchar_t* function, bool argument);

    // Events to this frame's sinks. `navigated` is the frame that the event is about, and `url` holds its URL.
    void FireNavigateComplete2(IWebBrowser2* navigated, VARIANT* url);
    void FireDocumentComplete(IWebBrowser2* navigated, VARIANT* url);
    void FireWindowOnLoad();
    void FireWindowOnUnload();
    void FireDocumentOnReadyStateChange();

    // ITarnwickJSHostFirefox
    STDMETHODIMP CallScriptFunction(BSTR name, LONG, VARIANT* argument1, VARIANT* argument2, VARIANT* argument3,
                                    VARIANT* argument4, VARIANT* argument5, VARIANT* result) override;
    COM_NOT_IMPLEMENTED(Reserved2, LONG, LONG)
    STDMETHODIMP get_ShowToolbar(VARIANT_BOOL* show) override;
    STDMETHODIMP put_ToolbarShown(VARIANT_BOOL shown) override;
    STDMETHODIMP get_ToolbarState(SHORT* state) override;
    STDMETHODIMP get_PositionFlag(VARIANT_BOOL* flag) override;

    // IWebBrowser2 and IOleWindow
    STDMETHODIMP Navigate(BSTR url, VARIANT*, VARIANT* targetFrameName, VARIANT*, VARIANT*) override;
    STDMETHODIMP Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                           VARIANT*) override;
    STDMETHODIMP ShowBrowserBar(VARIANT*, VARIANT* show, VARIANT*) override;
    STDMETHODIMP get_Document(IDispatch** document) override;
    STDMETHODIMP get_LocationURL(BSTR* url) override;
    STDMETHODIMP get_Busy(VARIANT_BOOL* busy) override;
    STDMETHODIMP get_Name(BSTR* name) override;
    STDMETHODIMP get_HWND(SHANDLE_PTR* window) override;
    STDMETHODIMP get_FullName(BSTR* path) override;
    STDMETHODIMP get_Path(BSTR* folder) override;
    STDMETHODIMP GetWindow(HWND* window) override;

    // IHTMLWindow2 and IHTMLDocument2
    STDMETHODIMP get_frames(IHTMLFramesCollection2** frames) override;
    STDMETHODIMP get_all(IHTMLElementCollection** elements) override;
    STDMETHODIMP get_readyState(BSTR* state) override;
    STDMETHODIMP get_URL(BSTR* url) override;
    STDMETHODIMP get_parentWindow(IHTMLWindow2** window) override;

    // IPropertyBag
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override;
    COM_NOT_IMPLEMENTED(Write, LPCOLESTR, VARIANT*)

protected:
    CTwBrowserFrameImpl();
    ~CTwBrowserFrameImpl();

    void FinalRelease() { Reset(); }
    IUnknown* FindInterface(REFIID id);
    HRESULT FindService(REFGUID service, REFIID id, void*& object) override;
    std::span<CComConnectionPoint* const> GetConnMap() override { return m_connectionPoints; }

private:
    HRESULT RunScriptFunction(const CKelString& name, std::span<VARIANT* const> arguments, VARIANT* result);
    HRESULT ReadProperty(const CKelString& name, CKelString& text);
    // The owner while it holds this frame.
    CTwBrowserImpl* GetBrowser() const { return m_dropped ? nullptr : m_owner.Get(); }

    bool m_isTop = false;
    bool m_dropped = false;
    CKelComPtr<CTwBrowserImpl> m_owner;
    CKelString m_id;
    CKelComPtr<CJSCallback> m_callback;
    CKelString m_url;
    CKelString m_readyState;
    CKelComPtr<IHTMLElementCollection> m_elements;

    CDWebBrowserEvents m_browserEvents{*this, *this};  // never fired
    CDWebBrowserEvents2 m_browserEvents2{*this, *this};
    CDHTMLWindowEvents m_windowEvents{*this, *this};
    CDHTMLDocumentEvents m_documentEvents{*this, *this};
    const std::array<CComConnectionPoint*, 5> m_connectionPoints = {
        &m_browserEvents, &m_browserEvents2, &m_windowEvents, &m_documentEvents, &m_promptListeners};
};
