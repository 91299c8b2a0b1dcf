// The windows of a page's child frames.
#pragma once

#include "bridge/dom/dom-support.h"
#include "bridge/dom/not-impl-window.h"
#include "portable/collections/kel-array.h"

// A snapshot: it does not follow the frames that come and go later.
class CHTMLFramesCollectionImpl : public CComObjectRoot,
                                  public IHTMLFramesCollection2_NotImpl<CHtmlDispatch<IHTMLFramesCollection2>> {
public:
    // False, after a report, when memory has run out.
    [[nodiscard]] bool Add(IHTMLWindow2* window) { return m_windows.Add(window) >= 0; }

    // The position is the 32-bit field of `index`, whatever its type. `result` is overwritten, not cleared.
    STDMETHODIMP item(VARIANT* index, VARIANT* result) override;
    STDMETHODIMP get_length(LONG* length) override;

protected:
    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {ComPart<IHTMLFramesCollection2>(this)}); }

private:
    CKelInterfaceArray<IHTMLWindow2> m_windows;
};
