// The emulated browser: the site of the engine's helper object, and the owner of one tab's frames.
#pragma once

#include "bridge/tw-engine-interfaces.h"
#include "bridge/tw-engine-module.h"
#include "platform/com-object.h"
#include "platform/com-service-provider.h"
#include "portable/base/kel-base.h"
#include "portable/collections/kel-map.h"
#include "portable/text/kel-string.h"

class CJSCallback;
class CTarnwickProxy;
class CTwBrowserFrameImpl;

// The foreground window when it is visible and of that class; else the next such top-level window, or null.
HWND TwFindWindowOfClass(const wchar_t* className);

// Made by CComObject<CTwBrowserImpl>::Create. The browser and its frames hold each other: only Detach parts them.
// The getters lend their pointers; hold them across any call to the engine or to a script, which may detach the
// browser.
class CTwBrowserImpl : public CComObjectRoot, public IServiceProviderImpl {
public:
    using FrameMap = CKelMap<CKelString, CKelComPtr<CTwBrowserFrameImpl>>;

    struct Flags {
        bool position = false;
        bool toolbarShown = false;
        bool fullScreen = false;
    };

    // Makes the top frame, loads the engine, and creates and sites its helper. Detach is due after a failure too.
    [[nodiscard]] bool Attach(CTarnwickProxy* owner, CJSCallback* callback);
    // Resets and drops every frame and lets the engine go. The owner, id, flags and window stay. The callback's
    // function stays live when `successor` wraps it too; without one, when the callback of a browser that has the id
    // by then wraps it.
    void Detach(CJSCallback* successor = nullptr);

    // Leaves `frame` alone when the id is unknown.
    [[nodiscard]] bool FindFrame(const CKelString& id, CKelComPtr<CTwBrowserFrameImpl>& frame) const;
    // Enters under `id` the top frame, reset, when `isTop`; otherwise `frame`, or a new one when that is empty. A frame
    // that it replaces under no other id is dropped.
    [[nodiscard]] bool CreateFrame(const CKelString& id, bool isTop, CKelComPtr<CTwBrowserFrameImpl>& frame,
                                   CJSCallback* callback);
    // Takes the id out of the map, and drops its frame when no other id names it.
    void RemoveFrame(const CKelString& id);

    // Keeps the previous window when it finds none.
    void FindMozillaWindow();

    const CKelString& GetId() const { return m_id; }
    void SetId(const CKelString& id) { m_id = id; }
    Flags& GetFlags() { return m_flags; }
    HWND GetMozillaWindow() const { return m_mozillaWindow; }
    CTarnwickProxy* GetOwner() const { return m_owner.Get(); }
    CJSCallback* GetCallback() const { return m_callback.Get(); }
    ITarnwickBrowserHelper* GetHelperBridge() const { return m_helperBridge.Get(); }
    CTwBrowserFrameImpl* GetTopFrame() const { return m_topFrame.Get(); }
    const FrameMap& GetFrames() const { return m_frames; }

protected:
    CTwBrowserImpl();
    ~CTwBrowserImpl();

    void FinalRelease() { Detach(); }
    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {ComPart<IServiceProvider>(this)}); }
    HRESULT FindService(REFGUID service, REFIID id, void*& object) override;

private:
    bool CreateHelper(CTarnwickProxy* owner);
    bool SiteHelper(CJSCallback* callback);
    void DropFrames();
    void DropUnnamed(CTwBrowserFrameImpl& frame);

    CKelComPtr<CTarnwickProxy> m_owner;  // first, so that it keeps the module loaded until all else has gone
    CTwEngineModule m_engineModule;
    CKelComPtr<IUnknown> m_helper;
    CKelComPtr<CJSCallback> m_callback;
    CKelString m_id;
    Flags m_flags;
    CKelComPtr<ITarnwickBrowserHelper> m_helperBridge;
    HWND m_mozillaWindow = nullptr;
    CKelComPtr<CTwBrowserFrameImpl> m_topFrame;
    FrameMap m_frames;
};
