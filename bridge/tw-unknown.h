// IUnknown for the bridge's objects that need only a reference count.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include "platform/com-object.h"

// Answers only IUnknown, and counts nothing.
class CIUnknownNullImpl : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        return ComAnswerQuery(id == __uuidof(IUnknown) ? this : nullptr, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

// An object starts without a reference: put it in a holder.
template <class Derived>
class CIUnknownSimpleImpl : public CIUnknownNullImpl {
public:
    CIUnknownSimpleImpl(const CIUnknownSimpleImpl&) = delete;
    CIUnknownSimpleImpl& operator=(const CIUnknownSimpleImpl&) = delete;

    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_references); }

    STDMETHODIMP_(ULONG) Release() override {
        if (m_references == 0)
            return 0;
        const LONG references = InterlockedDecrement(&m_references);
        if (references == 0)
            Destroy();
        return references;
    }

protected:
    CIUnknownSimpleImpl() = default;
    virtual ~CIUnknownSimpleImpl() = default;

    // A class hides this to do work after the last Release, while it is still whole.
    void FinalRelease() {}

private:
    [[gnu::noinline]] void Destroy() {
        // References taken and dropped during the teardown cannot bring this back to 0.
        m_references = MAXLONG;
        ComGuard([this] {
            static_cast<Derived*>(this)->FinalRelease();
            return S_OK;
        });
        delete this;
    }

    LONG m_references = 0;
};
