// Reads and fills forms as an engine written for Internet Explorer would.
#include <mshtml.h>

#include "standins/engine/engine-support.h"

namespace {

HRESULT CallScript(IUnknown* frame, const wchar_t* function, VARIANT* first = nullptr, VARIANT* second = nullptr) {
    return As<ITarnwickJSHost>(frame)->CallScriptFunction(CComBSTR(function), 0, first, second, nullptr, nullptr,
                                                          nullptr, nullptr);
}

void Fill(IUnknown* frame, const std::wstring& name, const std::wstring& type) {
    Step(L"engine: sees the " + type + L" field " + name);
    if (type != L"text" && type != L"password")
        return;
    CComVariant field(name.c_str());
    CComVariant value(type == L"text" ? kUserName : kPassword);
    CallScript(frame, L"SetFieldValue", &field, &value);
}

HRESULT VisitFrame(IUnknown* frame, bool fill) {
    CComRef<IHTMLElementCollection> elements;
    if (FAILED(CallScript(frame, L"GetInputElements")) || FAILED(As<IHTMLDocument2>(frame)->get_all(elements.Put())))
        return E_FAIL;
    LONG count = 0;
    if (elements)
        elements->get_length(&count);
    for (LONG index = 0; index < count; ++index) {
        CComRef<IDispatch> element;
        if (FAILED(elements->item(CComVariant(index), CComVariant(), element.Put())))
            return E_FAIL;
        const auto input = As<IHTMLInputElement>(element.Get());
        const std::wstring name = TextOf(input.Get(), &IHTMLInputElement::get_name);
        const std::wstring type = TextOf(input.Get(), &IHTMLInputElement::get_type);
        if (fill)
            Fill(frame, name, type);
    }
    return Step(L"engine: read " + std::to_wstring(count) + L" fields of " + UrlOf(frame));
}

}  // namespace

HRESULT VisitForms(IHTMLDocument2* page, bool fill) {
    CComRef<IHTMLFramesCollection2> frames;
    LONG count = 0;
    if (!page || FAILED(VisitFrame(page, fill)) || FAILED(page->get_frames(frames.Put())) || !frames ||
        FAILED(frames->get_length(&count)))
        return E_FAIL;
    for (LONG index = 0; index < count; ++index) {
        CComVariant position(index);
        CComVariant window;
        if (FAILED(frames->item(&position, &window)) || FAILED(VisitFrame(window.pdispVal, fill)))
            return E_FAIL;
    }
    return S_OK;
}
