// The one object behind the add-on's commands: it drives the engine and keeps the emulated browsers.
#pragma once

#include "bridge/tw-engine-interfaces.h"
#include "bridge/tw-engine-module.h"
#include "bridge/tw-unknown.h"
#include "portable/collections/kel-map.h"
#include "strings/TwModuleLock.h"
#include "windows/KelCom.h"

class CJSCallback;
class CTwBrowserImpl;

struct TwMessage {
    CKelString type;
    CKelString name;
    CKelString data;
};

// For the browser's thread. While it lives, the DLL stays loaded. Any call out may come back with any command, so the
// caller holds the proxy, and each operation holds what it uses. Without an engine, whatever needs one fails.
class CTarnwickProxy : public CIUnknownSimpleImpl<CTarnwickProxy>, private CTwModuleAutoLock {
public:
    CTarnwickProxy();

    // Loads the engine anew. After a failure it may be tried again. Refused while a load or a release of the engine
    // is running.
    [[nodiscard]] bool Initialize(bool externalAttach);
    // Final: drops the browsers, withdraws every script function and frees the engine. When it comes from inside
    // another call, the proxy's reference to the DLL goes to the unload thread.
    bool Uninitialize();
    void FinalRelease();

    bool GetShowToolbar() const { return m_showToolbar; }
    void SetShowToolbar(bool show) { m_showToolbar = show; }

    // Leaves `browser` alone when the id is unknown.
    [[nodiscard]] bool FindBrowser(const CKelString& id, CKelComPtr<CTwBrowserImpl>& browser) const;
    // A browser that had the id before is replaced, and not detached.
    [[nodiscard]] bool CreateBrowser(const CKelString& id, CKelComPtr<CTwBrowserImpl>& browser);
    bool AddBrowser(const CKelString& id, CJSCallback* callback);
    bool RemoveBrowser(const CKelString& id);
    bool UpdateBrowserPosition(const CKelString& id, bool position, bool toolbarShown, bool fullScreen);
    void SetCurrentBrowser(const CKelString& id);

    bool AddFrame(const CKelString& browserId, const CKelString& frameId, bool isTop, const CKelString& url,
                  const CKelString& state, CJSCallback* callback);
    bool RemoveFrame(const CKelString& browserId, const CKelString& frameId, bool remove);
    // An empty URL or state changes nothing.
    bool UpdateFrame(const CKelString& browserId, const CKelString& frameId, const CKelString& url,
                     const CKelString& state);

    int GetToolbarItemsCount();
    bool GetToolbarItem(int index, CKelString& text);
    // S_FALSE from the engine stores `value` and gives false.
    bool EnsureUptodate(int& value);
    bool GetProp(const CKelString& ignored, const CKelString& name, CKelString& text);
    bool OnUIEvent(const CKelString& browserId, const CKelString& event);
    bool ShowOptions();

    bool OnMessage(const CKelString& browserId, const CKelString& frameId, const TwMessage& message,
                   CKelString& answer);
    bool OnPromptOpened(const CKelString& browserId, CJSCallback* callback);
    // Notes that the add-on had a script error. The text may hold a page's secrets and is not kept.
    static bool Trace(const CKelString& text);

private:
    ~CTarnwickProxy() override;

    bool Load(bool externalAttach);
    void ReleaseEngine();
    bool OnBrowserMessage(CTwBrowserImpl& browser, const TwMessage& message);
    bool RunEngineCommand(CTwBrowserImpl& browser, const CKelString& name);

    CKelOleInit m_ole;
    CTwEngineModule m_engineModule;
    CKelComPtr<ITarnwickEngine> m_engine;
    CKelComPtr<ITarnwickCommands> m_commands;
    bool m_showToolbar = true;
    bool m_closed = false;
    CKelMap<CKelString, CKelComPtr<CTwBrowserImpl>> m_browsers;
};

// Empty before "Initialize" and after "Uninitialize".
extern CKelComPtr<CTarnwickProxy> g_pProxy;
