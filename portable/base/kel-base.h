// Holders that own one resource each and release it on every way out of a scope.
#pragma once

#include <windows.h>

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "portable/trace/kel-assert.h"

namespace detail {

inline constexpr char kBaseStem[] = "kel-base";
enum BaseSite { kHandleStillHeld = 827, kNullInterface = 1061 };

template <class T>
void DeleteHeldObject(T* object) {
    delete object;
}

inline void FreeModuleBlock(void* block) {
    ::operator delete(block);
}

inline void CloseValidHandle(HANDLE handle) {
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

}  // namespace detail

// Owns a handle or pointer whose empty value is null, and gives it to `Release`:  CKelHolder<HKEY, RegCloseKey>.
// The holder already has its new value when `Release` runs, so the release may call back into the holder's owner.
template <class Handle, auto Release>
class CKelHolder {
public:
    CKelHolder() = default;
    explicit CKelHolder(Handle handle) : m_handle(handle) {}
    CKelHolder(CKelHolder&& other) noexcept : m_handle(other.Detach()) {}
    CKelHolder& operator=(CKelHolder&& other) noexcept {
        Attach(other.Detach());
        return *this;
    }
    ~CKelHolder() { Free(); }

    Handle Get() const { return m_handle; }
    operator Handle() const { return m_handle; }
    Handle operator->() const { return m_handle; }

    // Takes over `handle` and releases the one held before.
    void Attach(Handle handle) {
        const Handle old = std::exchange(m_handle, handle);
        if (old && old != handle)
            Release(old);
    }
    [[nodiscard]] Handle Detach() { return std::exchange(m_handle, Handle{}); }
    void Free() { Attach(Handle{}); }

    // Empties the holder and returns the address for an out-parameter to fill.
    Handle* Put() {
        Free();
        return &m_handle;
    }

protected:
    Handle m_handle{};
};

// An object made with `new`.
template <class T>
class CKelAutoPtr : public CKelHolder<T*, detail::DeleteHeldObject<T>> {
public:
    using CKelHolder<T*, detail::DeleteHeldObject<T>>::CKelHolder;
};

// Memory from LocalAlloc.
template <class T = void>
class CKelLocalMem : public CKelHolder<T*, LocalFree> {
public:
    using CKelHolder<T*, LocalFree>::CKelHolder;
};

// Plain data in a block of the module's allocator.
template <class T = uint8_t>
class CKelHeapPtr : public CKelHolder<T*, detail::FreeModuleBlock> {
public:
    using CKelHolder<T*, detail::FreeModuleBlock>::CKelHolder;

    // Replaces the block by one of `count` uninitialised elements. The holder is empty after a failure.
    [[nodiscard]] bool Allocate(size_t count) {
        this->Free();
        if (count <= PTRDIFF_MAX / sizeof(T))
            this->Attach(static_cast<T*>(::operator new(count * sizeof(T), std::nothrow)));
        return this->Get() != nullptr;
    }
};

// A kernel handle. Null and INVALID_HANDLE_VALUE both count as empty.
class CKelHandle : public CKelHolder<HANDLE, detail::CloseValidHandle> {
public:
    using CKelHolder::CKelHolder;

    bool IsValid() const { return m_handle && m_handle != INVALID_HANDLE_VALUE; }
    explicit operator bool() const { return IsValid(); }

    // Leaves the holder null. False when it was empty or the handle could not be closed.
    bool Close() {
        const bool held = IsValid();
        const HANDLE handle = Detach();
        return held && CloseHandle(handle);
    }

    // For an out-parameter. The holder must be empty.
    HANDLE* operator&() {
        KelRequire(!IsValid(), detail::kBaseStem, detail::kHandleStillHeld);
        return Put();
    }
};

// One load reference of a DLL.
class CKelModule : public CKelHolder<HMODULE, FreeLibrary> {
public:
    using CKelHolder::CKelHolder;

    // False when the holder was empty or the module could not be freed.
    bool Free() { return m_handle && FreeLibrary(Detach()); }

    // The export `name` as a pointer to `Function`; null when it or the module is missing.
    template <class Function>
    Function* GetProc(const char* name) const {
        void* address = m_handle ? reinterpret_cast<void*>(GetProcAddress(m_handle, name)) : nullptr;
        return reinterpret_cast<Function*>(address);
    }
};

// A font, brush or other GDI object.
template <class Handle = HGDIOBJ>
class CKelGdiHandle : public CKelHolder<Handle, DeleteObject> {
public:
    using CKelHolder<Handle, DeleteObject>::CKelHolder;

    // An object that cannot be deleted stays held, so that a later call can try again.
    bool Free() {
        if (!this->m_handle || !DeleteObject(this->m_handle))
            return false;
        this->m_handle = nullptr;
        return true;
    }
};

// One reference on a COM object. The holder already has its new value when the old reference is released.
template <class T>
class CKelComPtr {
public:
    CKelComPtr() = default;
    CKelComPtr(T* object) : m_object(object) {
        if (m_object)
            m_object->AddRef();
    }
    CKelComPtr(const CKelComPtr& other) : CKelComPtr(other.m_object) {}
    CKelComPtr(CKelComPtr&& other) noexcept : m_object(other.Detach()) {}
    ~CKelComPtr() { Release(); }

    CKelComPtr& operator=(T* object) {
        if (object)
            object->AddRef();
        Attach(object);
        return *this;
    }
    CKelComPtr& operator=(const CKelComPtr& other) { return *this = other.m_object; }
    CKelComPtr& operator=(CKelComPtr&& other) noexcept {
        Attach(other.Detach());
        return *this;
    }

    T* Get() const { return m_object; }
    operator T*() const { return m_object; }

    // Null is a fatal assertion. The caller has no way to go on, so this throws even where no hook does.
    T* operator->() const {
        if (!KelRequire(m_object != nullptr, detail::kBaseStem, detail::kNullInterface))
            throw CKelAssertException::Instance();
        return m_object;
    }

    // Takes over the caller's reference.
    void Attach(T* object) {
        if (T* old = std::exchange(m_object, object))
            old->Release();
    }
    [[nodiscard]] T* Detach() { return std::exchange(m_object, nullptr); }
    void Release() { Attach(nullptr); }

    // Empty the holder and return the address for an out-parameter to fill.
    T** Put() {
        Release();
        return &m_object;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    // Hands out a reference of its own, or null. E_POINTER without a destination.
    template <class Base>
    HRESULT CopyTo(Base** destination) const {
        if (!destination)
            return E_POINTER;
        *destination = CKelComPtr(*this).Detach();
        return S_OK;
    }

    // `other` is empty after a failure. E_POINTER when this holder is empty.
    template <class Other>
    HRESULT QueryInterface(REFIID id, CKelComPtr<Other>& other) const {
        void* found = nullptr;
        const HRESULT result = m_object ? m_object->QueryInterface(id, &found) : E_POINTER;
        other.Attach(SUCCEEDED(result) ? static_cast<Other*>(found) : nullptr);
        return result;
    }
    template <class Other>
    HRESULT QueryInterface(CKelComPtr<Other>& other) const {
        return QueryInterface(__uuidof(Other), other);
    }

private:
    T* m_object = nullptr;
};

// Counts its scope in a counter that threads share: one atomic increment on entry, one decrement on every way out.
class CKelCountGuard {
public:
    explicit CKelCountGuard(volatile LONG& counter)
        : m_counter(counter), m_first(InterlockedIncrement(&counter) == 1) {}
    CKelCountGuard(const CKelCountGuard&) = delete;
    CKelCountGuard& operator=(const CKelCountGuard&) = delete;
    ~CKelCountGuard() { InterlockedDecrement(&m_counter); }

    // Whether nobody else was inside when this guard entered.
    bool IsFirst() const { return m_first; }

private:
    volatile LONG& m_counter;
    const bool m_first;
};

// Gives the thread back the last error that it had when the scope began.
class CKelKeepLastError {
public:
    CKelKeepLastError() = default;
    CKelKeepLastError(const CKelKeepLastError&) = delete;
    CKelKeepLastError& operator=(const CKelKeepLastError&) = delete;
    ~CKelKeepLastError() { GiveBack(); }

    // Gives it back early, for a scope whose end a structured exception may pass over.
    void GiveBack() const { SetLastError(m_error); }

private:
    const DWORD m_error = GetLastError();
};

// What a trace point passes for one of its arguments.
template <class T>
constexpr T KelTraceArg(T argument) {
    return argument;
}
