// A form field as the page script described it: a read-only snapshot.
#pragma once

#include <cstdint>

#include "bridge/dom/dom-support.h"
#include "bridge/dom/not-impl-element.h"
#include "bridge/dom/not-impl-field.h"
#include "portable/text/kel-string.h"

enum class TwFieldKind : int32_t { Input = 0, TextArea = 1, Select = 2, Other = 3 };

struct TwFormField {
    TwFieldKind kind = TwFieldKind::Other;
    CKelString tagName;
    int32_t sourceIndex = -1;
    CKelString name;
    CKelString type;
    bool disabled = false;
    bool readOnly = false;
    CKelString value;
    int32_t maxLength = -1;
};

// Every interface answers from the same field, whatever its kind.
class CHTMLFormElementImpl : public CComObjectRoot,
                             public IHTMLElement_NotImpl<CHtmlDispatch<IHTMLElement>>,
                             public IHTMLElement2_NotImpl<CHtmlDispatch<IHTMLElement2>>,
                             public IHTMLInputElement_NotImpl<CHtmlDispatch<IHTMLInputElement>>,
                             public IHTMLTextAreaElement_NotImpl<CHtmlDispatch<IHTMLTextAreaElement>>,
                             public IHTMLSelectElement_NotImpl<CHtmlDispatch<IHTMLSelectElement>> {
public:
    COM_ONE_IDENTITY();

    // Case counts.
    static TwFieldKind KindFromTag(const CKelString& tagName);

    const TwFormField& GetField() const { return m_field; }

    STDMETHODIMP get_tagName(BSTR* tagName) override;
    STDMETHODIMP get_sourceIndex(LONG* index) override;
    STDMETHODIMP get_type(BSTR* type) override;
    STDMETHODIMP get_value(BSTR* value) override;
    STDMETHODIMP get_name(BSTR* name) override;
    STDMETHODIMP get_disabled(VARIANT_BOOL* disabled) override;
    STDMETHODIMP get_readOnly(VARIANT_BOOL* readOnly) override;
    STDMETHODIMP get_maxLength(LONG* length) override;

protected:
    explicit CHTMLFormElementImpl(const TwFormField& field) : m_field(field) {}

    IUnknown* FindInterface(REFIID id);

private:
    const TwFormField m_field;
};
