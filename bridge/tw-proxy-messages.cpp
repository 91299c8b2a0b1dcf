// The proxy's messages and prompts: which of the engine's objects each one goes to.
#include "bridge/dom/browser.h"
#include "bridge/dom/frame.h"
#include "bridge/dom/prompt-proxy.h"
#include "bridge/tw-firefox-proxy.h"
#include "bridge/tw-proxy-sites.h"
#include "platform/com-holders.h"

namespace {

using Commands = ITarnwickCommands;

const struct {
    const wchar_t* name;
    HRESULT (STDMETHODCALLTYPE Commands::*method)(IHTMLDocument2*);
} kDocumentCommands[] = {
    {L"FillIdent", &Commands::FillIdent},
    {L"CheckForms", &Commands::CheckForms},
    {L"SavePass", &Commands::SavePass},
    {L"FillPass", &Commands::FillPass},
    {L"ShowToolbar", &Commands::ShowToolbar},
    {L"FillForms", &Commands::FillForms},
    {L"CustomizeIEMenu", &Commands::CustomizeIEMenu},
    {L"GoFill", &Commands::GoFill},
    {L"GoFillSubmit", &Commands::GoFillSubmit},
    {L"Options", &Commands::Options},
    {L"SetFields", &Commands::SetFields},
    {L"ResetFields", &Commands::ResetFields},
    {L"ClearFields", &Commands::ClearFields},
    {L"FillSubmit", &Commands::FillSubmit},
    {L"FillWithoutAsking", &Commands::FillWithoutAsking},
};

const struct {
    const wchar_t* name;
    HRESULT (STDMETHODCALLTYPE Commands::*method)();
} kPlainCommands[] = {
    {L"EditIdent", &Commands::EditIdent},
    {L"PasswordGenerator", &Commands::PasswordGenerator},
    {L"TaskBarIcon", &Commands::TaskBarIcon},
    {L"Logoff", &Commands::Logoff},
};

HRESULT CallCommand(const CKelComPtr<Commands>& commands, const CKelString& name, IHTMLDocument2* document) {
    for (const auto& command : kDocumentCommands) {
        if (name == command.name)
            return (commands.Get()->*command.method)(document);
    }
    for (const auto& command : kPlainCommands) {
        if (name == command.name)
            return (commands.Get()->*command.method)();
    }
    CKelComPtr<ITarnwickCommands2> later;
    return name == L"Sync" && SUCCEEDED(commands.QueryInterface(later)) ? later->Sync() : E_NOTIMPL;
}

// `answer` is set only when the helper gives a text.
bool TellHelper(const CTwBrowserImpl& browser, IWebBrowser2* frame, const TwMessage& message, CKelString& answer) {
    const CKelComPtr helper(browser.GetHelperBridge());
    if (!helper || !frame)
        return false;
    CComVariant source(frame);
    CComVariant type(message.type.GetString());
    CComVariant name(message.name.GetString());
    CComVariant data(message.data.GetString());
    CComVariant reserved(L"");
    CComVariant result;
    if (FAILED(helper->OnMessage(&source, &type, &name, &data, &reserved, &result)))
        return false;
    if (result.vt == VT_BSTR)
        answer = result.bstrVal;
    return true;
}

bool TellDialogListeners(const CTwBrowserImpl& browser, HRESULT (STDMETHODCALLTYPE IMozPromptDialogListener::*news)()) {
    const CKelComPtr<IMozPromptDialogListener> listeners(browser.GetTopFrame());
    if (!KelRequire(listeners.Get() != nullptr, kProxyStem, kBrowserWithoutTopFrame))
        return false;
    (listeners.Get()->*news)();
    return true;
}

}  // namespace

bool CTarnwickProxy::OnMessage(const CKelString& browserId, const CKelString& frameId, const TwMessage& message,
                               CKelString& answer) {
    CKelComPtr<CTwBrowserImpl> browser;
    if (!m_engine || !FindBrowser(browserId, browser))
        return false;
    if (frameId.IsEmpty())
        return OnBrowserMessage(*browser, message);
    CKelComPtr<CTwBrowserFrameImpl> frame;
    return browser->FindFrame(frameId, frame) && TellHelper(*browser, frame.Get(), message, answer);
}

bool CTarnwickProxy::OnBrowserMessage(CTwBrowserImpl& browser, const TwMessage& message) {
    if (message.type == L"command")
        return RunEngineCommand(browser, message.name);
    if (message.type == L"dialogaccept")
        return TellDialogListeners(browser, &IMozPromptDialogListener::OnDialogAccept);
    if (message.type == L"dialogcancel")
        return TellDialogListeners(browser, &IMozPromptDialogListener::OnDialogCancel);
    if (message.type == L"search-history") {
        browser.FindMozillaWindow();
        return SUCCEEDED(CKelComPtr(m_engine)->OnUIEvent(&browser, message.name, browser.GetMozillaWindow()));
    }
    CKelString unread;
    return message.type == L"ScheduleMessage" && TellHelper(browser, browser.GetTopFrame(), message, unread);
}

bool CTarnwickProxy::RunEngineCommand(CTwBrowserImpl& browser, const CKelString& name) {
    if (!m_commands && !m_engineModule.CreateObject(CLSID_TarnwickCommands, m_commands))
        return false;
    const CKelComPtr commands = m_commands;
    const CKelComPtr<IHTMLDocument2> document(browser.GetTopFrame());
    return SUCCEEDED(CallCommand(commands, name, document));
}

bool CTarnwickProxy::OnPromptOpened(const CKelString& browserId, CJSCallback* callback) {
    CKelComPtr<CTwBrowserImpl> browser;
    if (!FindBrowser(browserId, browser))
        return false;
    const CKelComPtr top(browser->GetTopFrame());
    const CKelComPtr<CTwFirefoxPromptProxyImpl> prompt(CComObject<CTwFirefoxPromptProxyImpl>::Create());
    return top && prompt && prompt->Bind(callback, this) &&
           SUCCEEDED(top->OnDialogOpened(prompt, TwFindWindowOfClass(L"MozillaDialogClass")));
}
