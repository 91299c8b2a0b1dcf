// The emulated browser: attaching it to the engine, its frames and its window.
#include "bridge/dom/browser.h"

#include <utility>

#include "bridge/dom/frame.h"
#include "bridge/tw-firefox-proxy.h"
#include "bridge/tw-js-callback.h"
#include "bridge/tw-proxy-sites.h"
#include "windows/KelWin.h"

namespace {

enum Site { kNoIdentity = 1032, kNoFrame = 1103 };

bool SetSiteOf(const CKelComPtr<IUnknown>& helper, IUnknown* site) {
    CKelComPtr<IObjectWithSite> sited;
    return SUCCEEDED(helper.QueryInterface(sited)) && sited && SUCCEEDED(sited->SetSite(site));
}

}  // namespace

HWND TwFindWindowOfClass(const wchar_t* className) {
    const HWND foreground = GetForegroundWindow();
    if (foreground && IsWindowVisible(foreground) && KelIsWindowClass(foreground, className))
        return foreground;
    const HWND next = KelFindWindow({.className = className, .startAfter = foreground});
    return next ? next : KelFindWindow({.className = className});
}

CTwBrowserImpl::CTwBrowserImpl() = default;
CTwBrowserImpl::~CTwBrowserImpl() = default;

bool CTwBrowserImpl::Attach(CTarnwickProxy* owner, CJSCallback* callback) {
    if (m_helper)
        return true;
    const CKelComPtr self(this);
    m_topFrame = CComObject<CTwBrowserFrameImpl>::Create();
    m_topFrame->MakeTopFrameOf(this);
    if (!CreateHelper(owner) || !SiteHelper(callback))
        return false;
    // The engine may have had the browser removed from inside any of those calls.
    return m_topFrame != nullptr;
}

bool CTwBrowserImpl::CreateHelper(CTarnwickProxy* owner) {
    if (!m_engineModule.Load(g_strEngineDllPath))
        return false;
    m_owner = owner;
    return m_engineModule.CreateObject(CLSID_TarnwickBrowserHelper, m_helper);
}

bool CTwBrowserImpl::SiteHelper(CJSCallback* callback) {
    m_callback = callback;
    CKelComPtr<IUnknown> site;
    if (!KelRequire(SUCCEEDED(QueryInterface(IID_IUnknown, site.PutVoid())), kProxyStem, kNoIdentity))
        return false;
    if (!SetSiteOf(CKelComPtr(m_helper), site)) {
        m_callback.Release();
        return false;
    }
    CKelComPtr(m_helper).QueryInterface(m_helperBridge);
    return true;
}

// The last reference may go from outside any command.
void CTwBrowserImpl::Detach(CJSCallback* successor) {
    const CKelComPtr self(this);
    TwReleaseEngine([&] {
        DropFrames();
        if (const CKelComPtr helper = std::move(m_helper))
            SetSiteOf(helper, nullptr);
        m_helperBridge.Release();
        // The add-on may have added the browser again from inside that call.
        if (CKelComPtr<CTwBrowserImpl> renewed; !successor && m_owner && m_owner->FindBrowser(m_id, renewed))
            successor = renewed.Get() == this ? nullptr : renewed->GetCallback();
        CJSCallback::HandOver(m_callback, successor);
        m_callback.Release();
        m_engineModule.Free();
        // A frame that was added from inside those calls would hold the browser for ever.
        DropFrames();
        return true;
    });
}

// A dying frame releases its sinks, which may call back, so the frames leave the browser first.
void CTwBrowserImpl::DropFrames() {
    const CKelComPtr topFrame = std::move(m_topFrame);
    const FrameMap frames = std::move(m_frames);
    for (const auto& entry : frames)
        entry.value->Drop();
    if (topFrame)
        topFrame->Drop();
}

// The top frame may stand under several ids, and stays while one of them does.
void CTwBrowserImpl::DropUnnamed(CTwBrowserFrameImpl& frame) {
    for (const auto& entry : m_frames) {
        if (entry.value.Get() == &frame)
            return;
    }
    frame.Drop();
}

bool CTwBrowserImpl::FindFrame(const CKelString& id, CKelComPtr<CTwBrowserFrameImpl>& frame) const {
    const auto* entry = m_frames.Lookup(id);
    if (entry)
        frame = entry->value;
    return entry != nullptr;
}

bool CTwBrowserImpl::CreateFrame(const CKelString& id, bool isTop, CKelComPtr<CTwBrowserFrameImpl>& frame,
                                 CJSCallback* callback) {
    if (isTop)
        frame = m_topFrame;
    if (isTop && frame)
        frame->Reset(callback);
    if (!frame)
        frame = CComObject<CTwBrowserFrameImpl>::Create();
    if (!KelExpect(frame, kProxyStem, kNoFrame))
        return false;
    frame->SetFrameInfo(callback, this, id);
    CKelComPtr<CTwBrowserFrameImpl> replaced;
    const bool known = FindFrame(id, replaced);
    if (!m_frames.SetAt(id, frame))
        return false;
    if (known && replaced.Get() != frame.Get())
        DropUnnamed(*replaced.Get());
    return true;
}

void CTwBrowserImpl::RemoveFrame(const CKelString& id) {
    CKelComPtr<CTwBrowserFrameImpl> frame;
    if (!FindFrame(id, frame))
        return;
    m_frames.RemoveKey(id);
    DropUnnamed(*frame.Get());
}

void CTwBrowserImpl::FindMozillaWindow() {
    if (const HWND window = TwFindWindowOfClass(L"MozillaWindowClass"))
        m_mozillaWindow = window;
}

HRESULT CTwBrowserImpl::FindService(REFGUID service, REFIID id, void*& object) {
    const CKelComPtr<IServiceProvider> services = m_topFrame.Get();
    return services ? services->QueryService(service, id, &object) : E_NOINTERFACE;
}
