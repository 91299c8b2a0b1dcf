// Broadcasts the news of a prompt dialog.
#include "bridge/dom/prompt-listener.h"

#include "bridge/tw-engine-module.h"
#include "portable/base/kel-base.h"

namespace {

// The engine may call these from outside any command, and its listeners may send any command.
template <class Call>
HRESULT Broadcast(CComConnectionPoint& point, Call&& call) {
    return ComGuard([&] {
        return TwCallEngine([&] {
            HRESULT result = E_FAIL;
            point.ForEachSink([&](IUnknown& sink) {
                CKelComPtr<IMozPromptDialogListener> listener;
                if (SUCCEEDED(CKelComPtr(&sink).QueryInterface(listener)) && listener)
                    result = call(*listener.Get());
            });
            return result;
        });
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
