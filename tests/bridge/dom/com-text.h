// Turns what COM getters hand out into values that a test can compare.
#pragma once

#include <string>

#include "platform/com-holders.h"
#include "portable/base/kel-base.h"
#include "tests/support/test.h"

inline std::wstring TextOf(const VARIANT& value) {
    return value.vt == VT_BSTR && value.bstrVal ? value.bstrVal : L"(no text)";
}

// What a getter of `object` hands out, which must succeed:  Get(document, &IHTMLDocument2::get_URL).
template <class Object, class Interface, class Value>
auto Get(const Object& object, HRESULT (STDMETHODCALLTYPE Interface::*getter)(Value*)) {
    Value value = {};
    CHECK((static_cast<Interface*>(object)->*getter)(&value) == S_OK);
    if constexpr (std::is_same_v<Value, BSTR>) {
        CComBSTR text;
        text.Attach(value);
        return value ? std::wstring(value, text.GetLength()) : L"(null)";
    } else if constexpr (std::is_convertible_v<Value, IUnknown*>) {
        CKelComPtr<std::remove_pointer_t<Value>> held;
        held.Attach(value);
        return held;
    } else {
        return value;
    }
}

// Null when the object refuses.
template <class Interface>
CKelComPtr<Interface> Query(auto&& object, REFIID id = __uuidof(Interface)) {
    CKelComPtr<Interface> part;
    object->QueryInterface(id, part.PutVoid());
    return part;
}
