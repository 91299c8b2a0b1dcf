// One auto-config script in a JScript engine of its own.
#pragma once

#include <windows.h>

#include <activscp.h>

#include "platform/com-object.h"
#include "portable/base/kel-base.h"
#include "portable/text/kel-string.h"

// For one thread, on which COM is initialised. The engine holds its site, so Close must come before the last Release.
class CKelPacScriptHost : public CComObjectRoot, public IActiveScriptSite {
public:
    // Runs the script's global code and finds its FindProxyForURL. Does nothing when a script is loaded.
    HRESULT Init(const CKelStringA& script);
    HRESULT FindProxyForUrl(const CKelStringA& url, const CKelStringA& host, CKelStringA& answer);
    void Close();

    COM_NOT_IMPLEMENTED(GetLCID, LCID*)
    STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) override;
    COM_NOT_IMPLEMENTED(GetDocVersionString, BSTR*)
    STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return S_OK; }
    STDMETHODIMP OnScriptError(IActiveScriptError*) override { return S_OK; }
    STDMETHODIMP OnEnterScript() override { return S_OK; }
    STDMETHODIMP OnLeaveScript() override { return S_OK; }

protected:
    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {{__uuidof(IActiveScriptSite), this}}); }

private:
    HRESULT CreateEngine();
    HRESULT ForbidObjects();
    HRESULT AttachEngine();
    HRESULT AddFunctions();
    HRESULT RunScript(const CKelStringA& script);
    HRESULT FindEntryPoint();

    CKelComPtr<IActiveScript> m_engine;
    CKelComPtr<IActiveScriptParse> m_parser;
    CKelComPtr<IDispatch> m_functions;
    CKelComPtr<IDispatch> m_globals;
    DISPID m_findProxy = DISPID_UNKNOWN;
};
