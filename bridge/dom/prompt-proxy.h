// A prompt dialog of the browser as the engine sees it.
#pragma once

#include "bridge/tw-engine-interfaces.h"
#include "platform/com-dispatch.h"
#include "platform/com-object.h"
#include "portable/base/kel-base.h"

class CJSCallback;
class CTarnwickProxy;

// Made by CComObject<CTwFirefoxPromptProxyImpl>::Create. Without a callback, or with one that is no longer live, each
// member answers as for a script call that failed.
class CTwFirefoxPromptProxyImpl : public CComObjectRoot, public IDispatchImpl<IMozPromptDialog> {
public:
    // False without a callback: a dialog that no script answers for is not for the engine.
    bool Bind(CJSCallback* callback, CTarnwickProxy* owner);

    STDMETHODIMP GetUrl(BSTR* url) override;
    STDMETHODIMP GetField(BSTR name, BSTR* value) override;
    STDMETHODIMP PutField(BSTR name, BSTR value) override;
    STDMETHODIMP Accept() override;
    STDMETHODIMP Reserved5() override { return S_OK; }
    STDMETHODIMP Reserved6() override { return S_OK; }

protected:
    CTwFirefoxPromptProxyImpl();
    ~CTwFirefoxPromptProxyImpl();

    IUnknown* FindInterface(REFIID id) {
        return ComFindInterface(id, {ComPart<IMozPromptDialog>(this), ComPart<IDispatch>(this)});
    }

private:
    template <class Call>
    HRESULT WithScript(Call&& call);

    CKelComPtr<CTarnwickProxy> m_owner;
    CKelComPtr<CJSCallback> m_callback;
};
