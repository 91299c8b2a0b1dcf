// What the objects of the emulated model share: their type library and the ways in which they hand out values.
#pragma once

#include <windows.h>

#include "platform/com-dispatch.h"
#include "portable/text/kel-string.h"

inline constexpr ComTypeLibrary kHtmlTypeLibrary = {
    {0x3050F1C5, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}}, 4, 0};

template <class Interface>
using CHtmlDispatch = IDispatchImpl<Interface, kHtmlTypeLibrary>;

// A new BSTR for the caller. When memory has run out: a report, null and E_OUTOFMEMORY.
HRESULT TwHandOutText(const CKelString& text, BSTR& result);

// Clears `result` and makes it a VT_BSTR. After a failure it is as it was.
HRESULT TwHandOutText(const CKelString& text, VARIANT& result);

// A new reference for the caller, or null.
template <class Interface>
HRESULT TwHandOutObject(std::type_identity_t<Interface>* object, Interface*& result) {
    result = CComRef<Interface>(object).Detach();
    return S_OK;
}

template <class Value>
HRESULT TwHandOutValue(std::type_identity_t<Value> value, Value& result) {
    result = value;
    return S_OK;
}

inline HRESULT TwHandOutFlag(bool flag, VARIANT_BOOL& result) {
    return TwHandOutValue(flag ? VARIANT_TRUE : VARIANT_FALSE, result);
}
