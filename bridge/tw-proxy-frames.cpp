// The proxy's frame commands, and the events that tell the engine of them.
#include "bridge/dom/browser.h"
#include "bridge/dom/frame.h"
#include "bridge/dom/ready-state.h"
#include "bridge/tw-firefox-proxy.h"
#include "bridge/tw-proxy-sites.h"
#include "platform/com-holders.h"

namespace {

// Holds both frames for a run of events, in the middle of which a sink may remove either.
class CFrameEvents {
public:
    CFrameEvents(const CTwBrowserImpl& browser, CTwBrowserFrameImpl& frame)
        : m_top(browser.GetTopFrame()), m_frame(&frame), m_url(frame.GetUrl().GetString()) {}

    [[nodiscard]] bool HasTopFrame() const {
        return KelRequire(m_top.Get() != nullptr, kProxyStem, kBrowserWithoutTopFrame);
    }

    void FireNavigated() { m_top->FireNavigateComplete2(m_frame.Get(), &m_url); }

    void FireLoaded() {
        m_top->FireDocumentComplete(m_frame.Get(), &m_url);
        m_frame->FireWindowOnLoad();
    }

private:
    const CKelComPtr<CTwBrowserFrameImpl> m_top;
    const CKelComPtr<CTwBrowserFrameImpl> m_frame;
    CComVariant m_url;
};

}  // namespace

bool CTarnwickProxy::AddFrame(const CKelString& browserId, const CKelString& frameId, bool isTop, const CKelString& url,
                              const CKelString& state, CJSCallback* callback) {
    CKelComPtr<CTwBrowserImpl> browser;
    if (!KelExpect(FindBrowser(browserId, browser), kProxyStem, kFrameOfUnknownBrowser))
        return false;
    // A frame that moves to this browser keeps its function when the one that it left drops it.
    for (const auto& entry : m_browsers) {
        if (CKelComPtr<CTwBrowserFrameImpl> left; entry.value->FindFrame(frameId, left))
            left->HandOver(callback);
    }
    CKelComPtr<CTwBrowserFrameImpl> frame;
    if (browser->FindFrame(frameId, frame))
        frame->SetFrameInfo(callback, browser, frameId);
    else if (!browser->CreateFrame(frameId, isTop, frame, callback))
        return false;
    frame->SetUrl(url);
    frame->SetReadyState(state);

    CFrameEvents events(*browser, *frame);
    if (!events.HasTopFrame())
        return false;
    events.FireNavigated();
    if (TwReadyStateToNumber(state) == TwReadyState::Complete)
        events.FireLoaded();
    frame->FireDocumentOnReadyStateChange();
    return true;
}

bool CTarnwickProxy::RemoveFrame(const CKelString& browserId, const CKelString& frameId, bool remove) {
    CKelComPtr<CTwBrowserImpl> browser;
    CKelComPtr<CTwBrowserFrameImpl> frame;
    if (!FindBrowser(browserId, browser) || !browser->FindFrame(frameId, frame))
        return true;
    frame->SetReadyState(L"uninitialized");
    frame->SetUrl(L"");
    frame->FireWindowOnUnload();
    if (!remove)
        return true;
    frame->Reset();
    // A sink may meanwhile have had the id given to another frame.
    if (CKelComPtr<CTwBrowserFrameImpl> entered; browser->FindFrame(frameId, entered) && entered.Get() == frame.Get())
        browser->RemoveFrame(frameId);
    return true;
}

bool CTarnwickProxy::UpdateFrame(const CKelString& browserId, const CKelString& frameId, const CKelString& url,
                                 const CKelString& state) {
    CKelComPtr<CTwBrowserImpl> browser;
    CKelComPtr<CTwBrowserFrameImpl> frame;
    if (!FindBrowser(browserId, browser) || !browser->FindFrame(frameId, frame))
        return true;
    if (!url.IsEmpty())
        frame->SetUrl(url);
    if (state.IsEmpty())
        return true;
    const TwReadyState before = TwReadyStateToNumber(frame->GetReadyState());
    const TwReadyState now = TwReadyStateToNumber(state);
    frame->SetReadyState(state);
    if (now == before)
        return true;

    if (now == TwReadyState::Complete) {
        CFrameEvents events(*browser, *frame);
        if (!events.HasTopFrame())
            return false;
        events.FireLoaded();
    }
    if (now < before && now <= TwReadyState::Loading)
        frame->FireWindowOnUnload();
    else
        frame->FireDocumentOnReadyStateChange();
    return true;
}
