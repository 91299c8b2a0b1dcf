// Broadcasts the news of a prompt dialog.
#include "bridge/dom/prompt-listener.h"

#include "portable/base/kel-base.h"

namespace {

template <class Call>
HRESULT Broadcast(CComConnectionPoint& point, Call&& call) {
    return ComGuard([&] {
        HRESULT result = E_FAIL;
        point.ForEachSink([&](IUnknown& sink) {
            CKelComPtr<IMozPromptDialogListener> listener;
            if (SUCCEEDED(CKelComPtr(&sink).QueryInterface(listener)) && listener)
                result = call(*listener.Get());
        });
        return result;
    });
}

}  // namespace

STDMETHODIMP CTwFirefoxPromptListenerCP::OnDialogOpened(IMozPromptDialog* dialog, HWND window) {
    return Broadcast(m_promptListeners, [&](auto& listener) { return listener.OnDialogOpened(dialog, window); });
}

STDMETHODIMP CTwFirefoxPromptListenerCP::OnDialogAccept() {
    return Broadcast(m_promptListeners, [](auto& listener) { return listener.OnDialogAccept(); });
}

STDMETHODIMP CTwFirefoxPromptListenerCP::OnDialogCancel() {
    return Broadcast(m_promptListeners, [](auto& listener) { return listener.OnDialogCancel(); });
}
