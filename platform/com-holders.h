// Owners of a BSTR, of a VARIANT and of a reference on a COM object.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <utility>

class CComBSTR {
public:
    CComBSTR() = default;
    // Null for a null text, and when memory has run out.
    explicit CComBSTR(const wchar_t* text) : m_text(SysAllocString(text)) {}
    CComBSTR(const wchar_t* text, UINT length) : m_text(SysAllocStringLen(text, length)) {}
    CComBSTR(CComBSTR&& other) noexcept : m_text(other.Detach()) {}
    CComBSTR& operator=(CComBSTR&& other) noexcept {
        Attach(other.Detach());
        return *this;
    }
    ~CComBSTR() { SysFreeString(m_text); }

    BSTR Get() const { return m_text; }
    operator BSTR() const { return m_text; }
    UINT GetLength() const { return SysStringLen(m_text); }

    void Attach(BSTR text) { SysFreeString(std::exchange(m_text, text)); }
    [[nodiscard]] BSTR Detach() { return std::exchange(m_text, nullptr); }

    // Empties the holder and returns the address for an out-parameter to fill.
    BSTR* Put() {
        Attach(nullptr);
        return &m_text;
    }

private:
    BSTR m_text = nullptr;
};

// A VARIANT that clears itself. Its address serves wherever a VARIANT* is asked for.
class CComVariant : public VARIANT {
public:
    CComVariant() : VARIANT{} {}
    explicit CComVariant(int value) : CComVariant(LONG{value}) {}
    explicit CComVariant(LONG value) : CComVariant() {
        vt = VT_I4;
        lVal = value;
    }
    explicit CComVariant(bool value) : CComVariant() {
        vt = VT_BOOL;
        boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    // A copy of the text; VT_ERROR with E_OUTOFMEMORY when there is no room for it.
    explicit CComVariant(const wchar_t* text) : CComVariant() {
        vt = VT_BSTR;
        bstrVal = SysAllocString(text);
        if (text && !bstrVal) {
            vt = VT_ERROR;
            scode = E_OUTOFMEMORY;
        }
    }
    explicit CComVariant(IDispatch* object) : CComVariant() {
        vt = VT_DISPATCH;
        pdispVal = object;
        if (object)
            object->AddRef();
    }
    // Any other pointer would pass for a bool.
    explicit CComVariant(const void*) = delete;
    CComVariant(CComVariant&& other) noexcept : VARIANT(other) { other.vt = VT_EMPTY; }
    ~CComVariant() { Clear(); }

    HRESULT Clear() { return VariantClear(this); }

    // Clears `destination` and moves the value there. Neither changes when it cannot be cleared.
    HRESULT MoveTo(VARIANT& destination) {
        const HRESULT cleared = VariantClear(&destination);
        if (FAILED(cleared))
            return cleared;
        destination = *this;
        vt = VT_EMPTY;
        return S_OK;
    }
};

static_assert(sizeof(CComVariant) == sizeof(VARIANT));

// One reference on a COM object, for this layer's own use: the layers above have CKelComPtr.
template <class T>
class CComRef {
public:
    CComRef() = default;
    explicit CComRef(T* object) : m_object(object) {
        if (m_object)
            m_object->AddRef();
    }
    CComRef(const CComRef& other) : CComRef(other.m_object) {}
    CComRef(CComRef&& other) noexcept : m_object(other.Detach()) {}
    CComRef& operator=(CComRef other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~CComRef() {
        if (m_object)
            m_object->Release();
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    [[nodiscard]] T* Detach() { return std::exchange(m_object, nullptr); }

    // Empties the holder and returns the address for an out-parameter to fill.
    T** Put() {
        *this = CComRef();
        return &m_object;
    }

private:
    T* m_object = nullptr;
};
