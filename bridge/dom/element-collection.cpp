// The collection of a page's form fields, and the reading of the field list.
#include "bridge/dom/element-collection.h"

#include "portable/json/kel-json-reader.h"

namespace {

constexpr char kStem[] = "ie-dom-impl";
enum Site { kNoElement = 99, kNotJson = 158, kNoFields = 164, kNoCollection = 171, kEmptyEntry = 186 };

// False when the entry has none of a field's members.
bool ReadField(const CKelJsonValue* entry, TwFormField& field) {
    if (!entry || !entry->IsObject())
        return false;
    bool invisible = false;
    bool found = entry->GetStringAt(L"sTagName", field.tagName);
    found |= entry->GetStringAt(L"sName", field.name);
    found |= entry->GetStringAt(L"sType", field.type);
    found |= entry->GetStringAt(L"sValue", field.value);
    found |= entry->GetBoolAt(L"bInvisibleButCanChange", invisible);
    field.kind = CHTMLFormElementImpl::KindFromTag(field.tagName);
    return found;
}

bool AddFields(const CKelJsonItems& entries, CHTMLElementCollectionImpl& collection) {
    for (const CKelJsonPtr& entry : entries) {
        TwFormField field;
        KelExpect(ReadField(entry, field), kStem, kEmptyEntry);
        if (field.kind == TwFieldKind::Other)
            continue;
        field.sourceIndex = collection.GetCount();
        const CKelComPtr element = CComObject<CHTMLFormElementImpl>::Create(field);
        if (!KelRequire(element, kStem, kNoElement) || !collection.Add(element))
            return false;
    }
    return true;
}

}  // namespace

bool TwBuildElementCollection(const CKelString& fieldList, CKelComPtr<IHTMLElementCollection>& collection) {
    // The parser's message may quote the page's values, so it goes into no report.
    CKelString error;
    CKelJsonPtr root;
    if (!KelExpect(KelJsonParse(fieldList, root, error), kStem, kNotJson))
        return false;
    CKelJsonItems* entries = nullptr;
    if (!KelExpect(root->IsObject() && root->GetArrayAt(L"fields", entries, false), kStem, kNoFields))
        return false;
    const CKelComPtr built = CComObject<CHTMLElementCollectionImpl>::Create();
    if (!KelExpect(built, kStem, kNoCollection) || !AddFields(*entries, *built.Get()) || built->GetCount() == 0)
        return false;
    collection = built.Get();
    return true;
}

STDMETHODIMP CHTMLElementCollectionImpl::get_length(LONG* length) {
    return length ? TwHandOutValue(GetCount(), *length) : E_POINTER;
}

STDMETHODIMP CHTMLElementCollectionImpl::item(VARIANT position, VARIANT, IDispatch** element) {
    if (!element)
        return E_POINTER;
    *element = nullptr;
    if (position.vt != VT_I4 || position.lVal < 0 || position.lVal >= GetCount())
        return E_INVALIDARG;
    return TwHandOutObject(static_cast<IHTMLElement*>(m_elements[position.lVal].Get()), *element);
}

STDMETHODIMP CHTMLElementCollectionImpl::tags(VARIANT tagName, IDispatch** collection) {
    if (!collection)
        return E_POINTER;
    *collection = nullptr;
    if (tagName.vt != VT_BSTR)
        return E_INVALIDARG;
    return ComGuard([&] {
        CKelString wanted = tagName.bstrVal;
        wanted.MakeLower();
        const CKelComPtr matches = CComObject<CHTMLElementCollectionImpl>::Create();
        if (!matches)
            return E_OUTOFMEMORY;
        for (const auto& element : m_elements) {
            if (element->GetField().tagName == wanted && !matches->Add(element))
                return E_OUTOFMEMORY;
        }
        return matches.CopyTo(collection);
    });
}
