// The proxy's life, its browsers, and its calls to the engine object.
#include "bridge/tw-firefox-proxy.h"

#include <docobj.h>

#include "bridge/dom/browser.h"
#include "bridge/dom/frame.h"
#include "bridge/tw-js-callback.h"
#include "bridge/tw-proxy-sites.h"
#include "platform/com-holders.h"
#include "platform/startup-order.h"
#include "portable/base/kel-osver.h"

CKelComPtr<CTarnwickProxy> g_pProxy TW_STARTUP(Proxy);

namespace {

// The loads of the engine that are running, in any proxy.
volatile LONG g_nEngineLoads;
// What "Uninitialize" counts itself, as a command.
constexpr LONG kOwnEngineUse = 1;

void RenewLostWindow(CTwBrowserImpl& browser) {
    if (!IsWindow(browser.GetMozillaWindow()))
        browser.FindMozillaWindow();
}

// Runs a call of the engine that hands out a text. A failure leaves `text` as it was.
bool TakeText(CKelString& text, const auto& call) {
    CComBSTR answer;
    if (FAILED(call(answer.Put())))
        return false;
    text = answer.Get();
    return true;
}

}  // namespace

CTarnwickProxy::CTarnwickProxy() : CTwModuleAutoLock(true, static_cast<CTwModuleAutoLock*>(this)) {
    CKelString ignored;
    static_cast<void>(m_ole.Init(ignored));
}

CTarnwickProxy::~CTarnwickProxy() = default;

// One from inside another, or from inside the engine's release, would free a load that is in use.
bool CTarnwickProxy::Initialize(bool externalAttach) {
    return RunCounted(g_nEngineLoads, [&](bool first) { return first && !g_nEngineReleases && Load(externalAttach); });
}

bool CTarnwickProxy::Load(bool externalAttach) {
    CKelString path = g_strEngineDllPath;
    if (m_closed || (path.IsEmpty() && !TwFindEngineDll(L"..\\Tarnwick.dll", g_strDllFolder, path)))
        return false;
    ReleaseEngine();
    if (m_closed || !m_engineModule.Load(path))
        return false;
    g_strEngineDllPath = path;
    if (!m_engineModule.CreateObject(CLSID_TarnwickEngine, m_engine)) {
        m_engineModule.Free();
        return false;
    }
    CKelComPtr(m_engine)->SetProp(L"external-attach", externalAttach ? L"true" : L"false");
    return true;
}

// The last reference may go long after a successor has come, whose script functions must stay live.
void CTarnwickProxy::FinalRelease() {
    if (!m_closed)
        Uninitialize();
}

bool CTarnwickProxy::Uninitialize() {
    // The call that this one came from may be a host's that is about to close the DLL.
    if (g_nEngineUses > kOwnEngineUse)
        HandOverOnUnlock();
    m_closed = true;
    auto browsers = std::move(m_browsers);
    for (const auto& entry : browsers) {
        if (KelRequire(entry.value.Get() != nullptr, kProxyStem, kEmptyBrowserEntry))
            entry.value->Detach();
    }
    CJSCallback::WithdrawAll();
    browsers.RemoveAll();
    ReleaseEngine();
    return true;
}

// The objects must go before the load that they came from.
void CTarnwickProxy::ReleaseEngine() {
    TwReleaseEngine([&] {
        m_engine.Release();
        m_commands.Release();
        return true;
    });
    m_engineModule.Free();
}

bool CTarnwickProxy::FindBrowser(const CKelString& id, CKelComPtr<CTwBrowserImpl>& browser) const {
    const auto* entry = m_browsers.Lookup(id);
    if (entry)
        browser = entry->value;
    return entry != nullptr;
}

bool CTarnwickProxy::CreateBrowser(const CKelString& id, CKelComPtr<CTwBrowserImpl>& browser) {
    browser = CComObject<CTwBrowserImpl>::Create();
    if (!KelRequire(browser.Get() != nullptr, kProxyStem, kCannotCreateBrowser))
        return false;
    browser->SetId(id);
    return m_browsers.SetAt(id, browser) != nullptr;
}

bool CTarnwickProxy::AddBrowser(const CKelString& id, CJSCallback* callback) {
    CKelComPtr<CTwBrowserImpl> replaced;
    static_cast<void>(FindBrowser(id, replaced));
    CKelComPtr<CTwBrowserImpl> browser;
    if (m_closed || !CreateBrowser(id, browser))
        return false;
    const bool attached = browser->Attach(this, callback);
    // Left attached, the browser that had the id would hold itself, and a load of the engine, for ever. Detached first,
    // it could have the proxy closed before the new one is attached.
    if (replaced)
        replaced->Detach(callback);
    if (attached)
        return true;
    // The engine may meanwhile have had the id removed, or given to another browser.
    if (CKelComPtr<CTwBrowserImpl> entered; FindBrowser(id, entered) && entered.Get() == browser.Get())
        m_browsers.RemoveKey(id);
    browser->Detach();
    return false;
}

bool CTarnwickProxy::RemoveBrowser(const CKelString& id) {
    if (CKelComPtr<CTwBrowserImpl> browser; FindBrowser(id, browser)) {
        m_browsers.RemoveKey(id);
        browser->Detach();
    }
    return true;
}

bool CTarnwickProxy::UpdateBrowserPosition(const CKelString& id, bool position, bool toolbarShown, bool fullScreen) {
    CKelComPtr<CTwBrowserImpl> browser;
    if (!FindBrowser(id, browser))
        return false;
    browser->GetFlags() = {position, toolbarShown, fullScreen};
    const CKelComPtr helper(browser->GetHelperBridge());
    if (!helper)
        return false;
    if (position)
        browser->FindMozillaWindow();
    else
        RenewLostWindow(*browser);
    CComVariant window(HandleToLong(browser->GetMozillaWindow()));
    CComVariant flag(position);
    CComVariant browserType(L"firefox");
    return SUCCEEDED(helper->UpdateBrowserPosition(&window, &flag, &browserType, nullptr, nullptr));
}

void CTarnwickProxy::SetCurrentBrowser(const CKelString& id) {
    const CKelComPtr engine = m_engine;
    CKelComPtr<CTwBrowserImpl> browser;
    if (!engine || !FindBrowser(id, browser))
        return;
    RenewLostWindow(*browser);
    engine->SetCurrentBrowser(CKelComPtr(browser->GetTopFrame()).Get());
}

int CTarnwickProxy::GetToolbarItemsCount() {
    int count = 0;
    return m_engine && SUCCEEDED(CKelComPtr(m_engine)->GetToolbarItemsCount(&count)) ? count : 0;
}

bool CTarnwickProxy::GetToolbarItem(int index, CKelString& text) {
    return m_engine && TakeText(text, [&](BSTR* item) { return CKelComPtr(m_engine)->GetToolbarItem(index, item); });
}

bool CTarnwickProxy::EnsureUptodate(int& value) {
    int answer = value;
    const HRESULT result = m_engine ? CKelComPtr(m_engine)->EnsureUptodate(&answer) : E_FAIL;
    if (SUCCEEDED(result))
        value = answer;
    return result == S_OK;
}

bool CTarnwickProxy::GetProp(const CKelString&, const CKelString& name, CKelString& text) {
    if (!m_engine)
        return false;
    if (name != L"version")
        return TakeText(text, [&](BSTR* value) { return CKelComPtr(m_engine)->GetProp(name, value); });
    text = kProductVersionText;
    return true;
}

bool CTarnwickProxy::OnUIEvent(const CKelString& browserId, const CKelString& event) {
    const CKelComPtr engine = m_engine;
    CKelComPtr<CTwBrowserImpl> browser;
    if (!engine || !FindBrowser(browserId, browser))
        return false;
    browser->FindMozillaWindow();
    const CKelComPtr<IWebBrowser2> top(browser->GetTopFrame());
    engine->SetCurrentBrowser(top);
    return SUCCEEDED(engine->OnUIEvent(top, event, browser->GetMozillaWindow()));
}

bool CTarnwickProxy::ShowOptions() {
    constexpr DWORD kOptionsCommand = 0;
    CKelComPtr<ITarnwickCommands> commands;
    CKelComPtr<IOleCommandTarget> target;
    CComVariant noInput;
    return m_engineModule.CreateObject(CLSID_TarnwickCommands, commands) &&
           SUCCEEDED(commands.QueryInterface(target)) &&
           SUCCEEDED(
               target->Exec(&CLSID_TarnwickCommands, kOptionsCommand, OLECMDEXECOPT_DODEFAULT, &noInput, nullptr));
}

bool CTarnwickProxy::Trace(const CKelString& text) {
    constexpr wchar_t kHarmless[] =
        L"[JavaScript Error: \"uncaught exception: TypeError: "
        L"contentWindow.document.getElementsByTagName(\"head\")[0] is undefined\"]";
    const auto has = [&](const wchar_t* part) { return text.Find(part) >= 0; };
    const bool inOurScript = (has(L"JavaScript Error") || has(L"Exception...") || has(L"ReferenceError:")) &&
                             has(L"resource://tarnwick/content/");
    const bool typeError = has(L"TypeError:") && text != kHarmless;
    KelExpect(!inOurScript && !typeError, kProxyStem, kScriptError);
    return true;
}
