// IDispatch for a dual interface, driven by a registered type library.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include "platform/com-holders.h"

struct ComTypeLibrary {
    GUID id;
    WORD major;
    WORD minor;
};

// The module has no type library. With this one, every dispatch member but GetTypeInfoCount fails.
inline constexpr ComTypeLibrary kOwnTypeLibrary = {{}, 1, 0};

// The description of one interface, loaded on first use. For one thread at a time.
class CComTypeInfo {
public:
    HRESULT Load(const ComTypeLibrary& library, REFIID interfaceId);
    ITypeInfo* operator->() const { return m_info.Get(); }
    ITypeInfo* Share() const { return CComRef(m_info).Detach(); }

private:
    CComRef<ITypeInfo> m_info;
};

template <class Interface, const ComTypeLibrary& kLibrary = kOwnTypeLibrary>
class IDispatchImpl : public Interface {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }

    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info)
            return E_POINTER;
        const HRESULT result = index == 0 ? LoadTypeInfo() : DISP_E_BADINDEX;
        *info = SUCCEEDED(result) ? m_typeInfo.Share() : nullptr;
        return result;
    }

    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        const HRESULT loaded = LoadTypeInfo();
        return FAILED(loaded) ? loaded : m_typeInfo->GetIDsOfNames(names, count, ids);
    }

    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override {
        const HRESULT loaded = LoadTypeInfo();
        if (FAILED(loaded))
            return loaded;
        const CComRef<Interface> self(this);
        return m_typeInfo->Invoke(self.Get(), member, flags, arguments, result, exception, badArgument);
    }

private:
    HRESULT LoadTypeInfo() { return m_typeInfo.Load(kLibrary, __uuidof(Interface)); }

    CComTypeInfo m_typeInfo;
};
