// A COM object on the stack that shows its reference count and can act when the last reference goes.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <functional>

struct CountedObject : IUnknown {
    ULONG references = 0;
    std::function<void()> onLastRelease;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        *object = id == IID_IUnknown ? this : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        if (--references == 0 && onLastRelease)
            onLastRelease();
        return references;
    }
};
