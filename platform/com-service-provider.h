// IServiceProvider, with its checks made once.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <servprov.h>

#include "platform/com-object.h"

class IServiceProviderImpl : public IServiceProvider {
public:
    using IServiceProvider::QueryService;

    STDMETHODIMP QueryService(REFGUID service, REFIID id, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        return ComGuard([&] { return FindService(service, id, *object); });
    }

protected:
    // `object` arrives null. A service that is not offered is E_NOINTERFACE.
    virtual HRESULT FindService(REFGUID service, REFIID id, void*& object) = 0;
};
