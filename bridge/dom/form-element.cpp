// The getters of a form field.
#include "bridge/dom/form-element.h"

TwFieldKind CHTMLFormElementImpl::KindFromTag(const CKelString& tagName) {
    if (tagName == L"input")
        return TwFieldKind::Input;
    if (tagName == L"textarea")
        return TwFieldKind::TextArea;
    return tagName == L"select" ? TwFieldKind::Select : TwFieldKind::Other;
}

IUnknown* CHTMLFormElementImpl::FindInterface(REFIID id) {
    return ComFindInterface(id, {
                                    ComPart<IHTMLElement>(this),
                                    ComPart<IHTMLElement2>(this),
                                    ComPart<IHTMLInputElement>(this),
                                    ComPart<IHTMLTextAreaElement>(this),
                                    ComPart<IHTMLSelectElement>(this),
                                });
}

STDMETHODIMP CHTMLFormElementImpl::get_tagName(BSTR* tagName) {
    return tagName ? TwHandOutText(m_field.tagName, *tagName) : E_POINTER;
}

STDMETHODIMP CHTMLFormElementImpl::get_sourceIndex(LONG* index) {
    return index ? TwHandOutValue(m_field.sourceIndex, *index) : E_POINTER;
}

STDMETHODIMP CHTMLFormElementImpl::get_type(BSTR* type) {
    return type ? TwHandOutText(m_field.type, *type) : E_POINTER;
}

STDMETHODIMP CHTMLFormElementImpl::get_value(BSTR* value) {
    return value ? TwHandOutText(m_field.value, *value) : E_POINTER;
}

STDMETHODIMP CHTMLFormElementImpl::get_name(BSTR* name) {
    return name ? TwHandOutText(m_field.name, *name) : E_POINTER;
}

STDMETHODIMP CHTMLFormElementImpl::get_disabled(VARIANT_BOOL* disabled) {
    return disabled ? TwHandOutFlag(m_field.disabled, *disabled) : E_POINTER;
}

STDMETHODIMP CHTMLFormElementImpl::get_readOnly(VARIANT_BOOL* readOnly) {
    return readOnly ? TwHandOutFlag(m_field.readOnly, *readOnly) : E_POINTER;
}

STDMETHODIMP CHTMLFormElementImpl::get_maxLength(LONG* length) {
    return length ? TwHandOutValue(m_field.maxLength, *length) : E_POINTER;
}
