// The identity and the life of a COM object: reference count, interface map and the barrier against exceptions.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <initializer_list>
#include <new>

// Runs the body of a COM method. An exception cannot unwind through the caller's frames, so it ends here as a failure.
template <class Body>
HRESULT ComGuard(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// Defines a member, given by its name and parameter types, that leaves its arguments alone.
#define COM_NOT_IMPLEMENTED(name, ...)        \
    STDMETHODIMP name(__VA_ARGS__) override { \
        return E_NOTIMPL;                     \
    }

// Lets a class with several interfaces call and be held by its one IUnknown, which CComObject supplies.
#define COM_ONE_IDENTITY()                                    \
    STDMETHODIMP QueryInterface(REFIID, void**) override = 0; \
    STDMETHODIMP_(ULONG) AddRef() override = 0;               \
    STDMETHODIMP_(ULONG) Release() override = 0

struct ComInterfaceEntry {
    const IID& id;
    IUnknown* part;
};

// The entry for one of an object's bases:  ComPart<IOleWindow>(this).
template <class Interface>
ComInterfaceEntry ComPart(Interface* part) {
    return {__uuidof(Interface), part};
}

// The part that answers `id`, without a reference, or null. The first entry also answers IUnknown.
inline IUnknown* ComFindInterface(REFIID id, std::initializer_list<ComInterfaceEntry> map) {
    if (id == __uuidof(IUnknown))
        return map.begin()->part;
    for (const ComInterfaceEntry& entry : map) {
        if (entry.id == id)
            return entry.part;
    }
    return nullptr;
}

// QueryInterface's answer for a part that was looked up, or for null.
inline HRESULT ComAnswerQuery(IUnknown* part, void** object) {
    if (!object)
        return E_POINTER;
    *object = part;
    if (!part)
        return E_NOINTERFACE;
    part->AddRef();
    return S_OK;
}

// The base of every class that CComObject completes. The count and the lock may be used from any thread.
class CComObjectRoot {
public:
    CComObjectRoot(const CComObjectRoot&) = delete;
    CComObjectRoot& operator=(const CComObjectRoot&) = delete;

    // Holds the object's critical section for a scope. A thread may take it again.
    class ObjectLock {
    public:
        explicit ObjectLock(CComObjectRoot& root) : m_section(root.m_section) { EnterCriticalSection(&m_section); }
        ObjectLock(const ObjectLock&) = delete;
        ObjectLock& operator=(const ObjectLock&) = delete;
        ~ObjectLock() { LeaveCriticalSection(&m_section); }

    private:
        CRITICAL_SECTION& m_section;
    };

protected:
    CComObjectRoot() { InitializeCriticalSection(&m_section); }
    ~CComObjectRoot() { DeleteCriticalSection(&m_section); }

    // A class hides this to do work after the last Release, while it can still be called and held for a scope.
    void FinalRelease() {}

    LONG m_references = 0;

private:
    CRITICAL_SECTION m_section;
};

// Completes a class that derives from CComObjectRoot and has `IUnknown* FindInterface(REFIID)`, its interface map.
template <class Base>
class CComObject final : public Base {
public:
    // The object has no reference yet: put it in a holder. Null when memory has run out.
    template <class... Arguments>
    [[nodiscard]] static CComObject* Create(Arguments&&... arguments) {
        return new (std::nothrow) CComObject(static_cast<Arguments&&>(arguments)...);
    }

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        return ComAnswerQuery(this->FindInterface(id), object);
    }

    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&this->m_references); }

    STDMETHODIMP_(ULONG) Release() override {
        const LONG references = InterlockedDecrement(&this->m_references);
        if (references == 0)
            Destroy();
        return references;
    }

private:
    // References taken and dropped during the teardown cannot bring this back to 0.
    static constexpr LONG kDying = MAXLONG / 2;

    using Base::Base;
    ~CComObject() = default;

    [[gnu::noinline]] void Destroy() {
        this->m_references = kDying;
        ComGuard([this] {
            this->FinalRelease();
            return S_OK;
        });
        delete this;
    }
};
