// The object whose members an auto-config script sees as its global functions.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include "platform/com-object.h"

class CKelPacHelpers : public CComObjectRoot, public IDispatch {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    // Case counts.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result, EXCEPINFO*,
                        UINT*) override;

protected:
    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {{__uuidof(IDispatch), this}}); }
};
