// The stand-in engine's helper of one browser: it sites itself, listens to the frames and answers prompts.
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtml.h>
#include <ocidl.h>

#include <functional>
#include <list>
#include <map>

#include "standins/engine/engine-support.h"

namespace {

using EventHandler = std::function<void(DISPID, const DISPPARAMS&)>;

class CSink : public CEngineObject, public IDispatchImpl<IDispatch> {
public:
    CSink(const IID* events, EventHandler handler) : m_events(*events), m_handler(std::move(handler)) {}

    STDMETHODIMP Invoke(DISPID event, REFIID, LCID, WORD, DISPPARAMS* arguments, VARIANT*, EXCEPINFO*, UINT*) override {
        m_handler(event, *arguments);
        return S_OK;
    }

protected:
    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {{m_events, this}}); }

private:
    const IID m_events;
    const EventHandler m_handler;
};

// One sink on one connection point, for the life of this object.
class Connection {
public:
    Connection(IUnknown* source, REFIID events, IUnknown* sink) {
        As<IConnectionPointContainer>(source)->FindConnectionPoint(events, m_point.Put());
        m_point->Advise(sink, &m_cookie);
    }
    Connection(IUnknown* source, REFIID events, const EventHandler& handler)
        : Connection(source, events, CComRef<IUnknown>(CComObject<CSink>::Create(&events, handler)).Get()) {}
    Connection(const Connection&) = delete;
    ~Connection() { m_point->Unadvise(m_cookie); }

private:
    CComRef<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

std::wstring NameOf(DISPID event) {
    static const std::map<DISPID, const wchar_t*> kNames = {
        {DISPID_NAVIGATECOMPLETE2, L"NavigateComplete2"},
        {DISPID_DOCUMENTCOMPLETE, L"DocumentComplete"},
        {DISPID_HTMLWINDOWEVENTS_ONLOAD, L"onload"},
        {DISPID_HTMLWINDOWEVENTS_ONUNLOAD, L"onunload"},
        {DISPID_HTMLDOCUMENTEVENTS_ONREADYSTATECHANGE, L"onreadystatechange"},
    };
    return kNames.contains(event) ? kNames.at(event) : std::to_wstring(event);
}

std::wstring TextIn(const VARIANT* value) {
    return value && value->vt == VT_BSTR && value->bstrVal ? value->bstrVal : L"?";
}

class CHelper : public CEngineObject,
                public IDispatchImpl<ITarnwickBrowserHelper>,
                public IObjectWithSite,
                public IMozPromptDialogListener {
public:
    COM_ONE_IDENTITY();

    STDMETHODIMP SetSite(IUnknown* site) override {
        m_frames.clear();
        m_connections.clear();
        if (!site)
            return Step(L"engine: helper leaves its site");
        CComRef<IWebBrowser2> top;
        if (FAILED(As<IServiceProvider>(site)->QueryService(__uuidof(IWebBrowserApp), top.Put())))
            return E_FAIL;
        m_connections.emplace_back(top.Get(), __uuidof(DWebBrowserEvents2),
                                   std::bind_front(&CHelper::OnBrowserEvent, this));
        m_connections.emplace_back(top.Get(), IID_IMozPromptDialogListener,
                                   static_cast<IMozPromptDialogListener*>(this));
        const HRESULT result = Step(L"engine: helper is sited", top.Get());
        if (FAILED(result))
            m_connections.clear();
        return result;
    }

    COM_NOT_IMPLEMENTED(GetSite, REFIID, void**)

    STDMETHODIMP UpdateBrowserPosition(VARIANT* window, VARIANT* position, VARIANT* type, VARIANT*, VARIANT*) override {
        if (window->vt != VT_I4 || position->vt != VT_BOOL)
            return E_INVALIDARG;
        return Step(L"engine: UpdateBrowserPosition " + std::to_wstring(position->boolVal) + L" " + TextIn(type) +
                    (window->lVal ? L" in a window" : L""));
    }

    // Answers with the data.
    STDMETHODIMP OnMessage(VARIANT* frame, VARIANT* type, VARIANT* name, VARIANT* data, VARIANT*,
                           VARIANT* result) override {
        VariantCopy(result, data);
        return Step(L"engine: OnMessage " + TextIn(type) + L" " + TextIn(name) + L" on " + UrlOf(frame->pdispVal));
    }

    STDMETHODIMP OnDialogOpened(IMozPromptDialog* dialog, HWND) override {
        Step(L"engine: a prompt opened for " + TextOf(dialog, &IMozPromptDialog::GetUrl), dialog);
        dialog->PutField(CComBSTR(L"user"), CComBSTR(kUserName));
        dialog->PutField(CComBSTR(L"password"), CComBSTR(kPassword));
        return dialog->Accept();
    }

    STDMETHODIMP OnDialogAccept() override { return Step(L"engine: the prompt was accepted"); }
    STDMETHODIMP OnDialogCancel() override { return Step(L"engine: the prompt was cancelled"); }

protected:
    IUnknown* FindInterface(REFIID id) {
        if (id == IID_ITarnwickBrowserHelper && FAILED(Step(L"engine: offer ITarnwickBrowserHelper")))
            return nullptr;
        return ComFindInterface(id, {ComPart<ITarnwickBrowserHelper>(this), ComPart<IObjectWithSite>(this),
                                     ComPart<IMozPromptDialogListener>(this)});
    }

private:
    // Steps come last in the handlers, since the host may remove the browser, and this object, inside one.
    void OnBrowserEvent(DISPID event, const DISPPARAMS& arguments) {
        const VARIANT* const values = arguments.rgvarg;
        if (arguments.cArgs != 2 || values[0].vt != (VT_BYREF | VT_VARIANT) || values[1].vt != VT_DISPATCH) {
            Step(L"event: malformed arguments");
            return;
        }
        IDispatch* const frame = values[1].pdispVal;
        if (event == DISPID_NAVIGATECOMPLETE2 && !m_frames.contains(frame)) {
            const EventHandler handler = std::bind_front(&CHelper::OnFrameEvent, this, frame);
            m_frames[frame].emplace_back(frame, __uuidof(HTMLWindowEvents), handler);
            m_frames[frame].emplace_back(frame, __uuidof(HTMLDocumentEvents), handler);
        }
        const std::wstring url = TextIn(values[0].pvarVal);
        Step(L"event: " + NameOf(event) + L" " + url + (UrlOf(frame) == url ? L"" : L" from another frame"), frame);
    }

    void OnFrameEvent(IDispatch* frame, DISPID event, const DISPPARAMS&) {
        const std::wstring url = UrlOf(frame);
        const std::wstring state = TextOf(As<IHTMLDocument2>(frame).Get(), &IHTMLDocument2::get_readyState);
        Step(L"event: " + NameOf(event) + L" " + url + (url.empty() ? L"(" : L" (") + state + L")", frame);
    }

    std::list<Connection> m_connections;
    // From a frame's first NavigateComplete2 until the helper leaves its site. A frame without a URL may be one that
    // the DLL keeps, whose next page comes without a NavigateComplete2; one that it has dropped fires nothing more.
    std::map<IDispatch*, std::list<Connection>> m_frames;
};

}  // namespace

IUnknown* NewHelper() {
    return static_cast<IObjectWithSite*>(CComObject<CHelper>::Create());
}
