// The form fields of a page, built from the page script's field list.
#pragma once

#include "bridge/dom/dom-support.h"
#include "bridge/dom/form-element.h"
#include "portable/collections/kel-array.h"

class CHTMLElementCollectionImpl : public CComObjectRoot, public CHtmlDispatch<IHTMLElementCollection> {
public:
    // False, after a report, when memory has run out.
    [[nodiscard]] bool Add(CHTMLFormElementImpl* element) { return m_elements.Add(element) >= 0; }
    int32_t GetCount() const { return m_elements.GetCount(); }

    COM_NOT_IMPLEMENTED(toString, BSTR*)
    COM_NOT_IMPLEMENTED(put_length, LONG)
    COM_NOT_IMPLEMENTED(get__newEnum, IUnknown**)
    STDMETHODIMP get_length(LONG* length) override;
    // By a VT_I4 position only.
    STDMETHODIMP item(VARIANT position, VARIANT, IDispatch** element) override;
    // A new collection that shares the elements of that tag.
    STDMETHODIMP tags(VARIANT tagName, IDispatch** collection) override;

protected:
    IUnknown* FindInterface(REFIID id) {
        return ComFindInterface(id, {ComPart<IDispatch>(this), ComPart<IHTMLElementCollection>(this)});
    }

private:
    CKelInterfaceArray<CHTMLFormElementImpl> m_elements;
};

// Reads {"fields": [{"sTagName": ..., "sName": ..., "sType": ..., "sValue": ...}, ...]} and keeps the inputs, text
// areas and selects. False, with `collection` untouched, when there are none. Any other text is a non-fatal assertion.
bool TwBuildElementCollection(const CKelString& fieldList, CKelComPtr<IHTMLElementCollection>& collection);
