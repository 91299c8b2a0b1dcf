// The frame's prompt-dialog listener, which passes every call on to the engine's listeners.
#pragma once

#include "bridge/tw-engine-interfaces.h"
#include "platform/com-connection-point.h"

// Each member answers what the last listener answered, or E_FAIL when there is none.
class CTwFirefoxPromptListenerCP : public IMozPromptDialogListener {
public:
    STDMETHODIMP OnDialogOpened(IMozPromptDialog* dialog, HWND window) override;
    STDMETHODIMP OnDialogAccept() override;
    STDMETHODIMP OnDialogCancel() override;

protected:
    CTwFirefoxPromptListenerCP(IConnectionPointContainer& container, CComObjectRoot& root)
        : m_promptListeners(container, root) {}

    CComConnectionPointOf<IMozPromptDialogListener> m_promptListeners;
};
