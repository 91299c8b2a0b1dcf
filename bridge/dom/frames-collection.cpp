// The windows of a page's child frames.
#include "bridge/dom/frames-collection.h"

STDMETHODIMP CHTMLFramesCollectionImpl::item(VARIANT* index, VARIANT* result) {
    if (!index || !result)
        return E_POINTER;
    const LONG position = index->lVal;
    if (position < 0 || position >= m_windows.GetCount())
        return E_INVALIDARG;
    result->vt = VT_DISPATCH;
    return TwHandOutObject(m_windows[position].Get(), result->pdispVal);
}

STDMETHODIMP CHTMLFramesCollectionImpl::get_length(LONG* length) {
    return length ? TwHandOutValue(m_windows.GetCount(), *length) : E_POINTER;
}
