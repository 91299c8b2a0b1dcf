// The growable array, and its variant for COM interfaces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>

#include "portable/base/kel-base.h"
#include "portable/collections/kel-coll.h"

// Growing moves the elements. An element has left the array before its destructor runs, which may use the array.
template <class T>
class CKelArray {
public:
    static constexpr int32_t kKeepGrowBy = -1;

    CKelArray() = default;
    CKelArray(const CKelArray& other) : m_growBy(other.m_growBy) {
        if (!GrowBuffer(other.m_count)) {
            detail::ReportColl(E_OUTOFMEMORY, detail::CollSite::ArrayCannotGrow);
            return;
        }
        std::uninitialized_copy_n(other.m_items, other.m_count, m_items);
        m_count = other.m_count;
    }
    CKelArray(CKelArray&& other) noexcept : m_growBy(other.m_growBy) { Swap(other); }
    CKelArray& operator=(CKelArray other) noexcept {
        Swap(other);
        return *this;
    }
    ~CKelArray() {
        while (m_items)
            RemoveAll();
    }

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_count == 0; }
    T* GetData() { return m_items; }
    const T* GetData() const { return m_items; }

    // An index outside the array is reported and gives a value that is not part of it.
    T& operator[](int32_t index) { return At(index); }
    const T& operator[](int32_t index) const { return At(index); }

    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

    // Returns the new element's index. When memory has run out it reports that and returns -1.
    int32_t Add(T element) {
        if (m_count == INT32_MAX || !GrowBuffer(m_count + 1)) {
            detail::ReportColl(E_OUTOFMEMORY, detail::CollSite::ArrayCannotGrow);
            return -1;
        }
        new (m_items + m_count) T(std::move(element));
        return m_count++;
    }

    // Makes room for at least `count` elements. A failure is not reported and changes nothing.
    [[nodiscard]] bool GrowBuffer(int32_t count) {
        if (count <= m_capacity)
            return true;
        const int64_t capacity = std::max<int64_t>(count, SteppedCapacity());
        if (capacity > static_cast<int64_t>(PTRDIFF_MAX / sizeof(T)))
            return false;
        T* items = static_cast<T*>(std::calloc(static_cast<size_t>(capacity), sizeof(T)));
        if (!items)
            return false;
        std::uninitialized_move_n(m_items, m_count, items);
        std::destroy_n(m_items, m_count);
        std::free(std::exchange(m_items, items));
        m_capacity = static_cast<int32_t>(capacity);
        return true;
    }

    // A count of 0 frees the storage. Plain elements are 0 in new storage and keep their old values in reused storage.
    // `growBy` becomes the fixed growth step; 0 lets the step follow the count.
    [[nodiscard]] bool SetCount(int32_t count, int32_t growBy = kKeepGrowBy) {
        if (growBy >= 0)
            m_growBy = growBy;
        if (count < 0 || !GrowBuffer(count))
            return false;
        if (count == 0) {
            RemoveAll();
        } else if constexpr (std::is_trivial_v<T>) {
            m_count = count;
        } else {
            for (; m_count < count; ++m_count)
                new (m_items + m_count) T();
            while (m_count > count)
                TakeLast();
        }
        return true;
    }

    void RemoveAll() {
        T* items = std::exchange(m_items, nullptr);
        m_capacity = 0;
        std::destroy_n(items, std::exchange(m_count, 0));
        std::free(items);
    }

private:
    T& At(int32_t index) const {
        if (index >= 0 && index < m_count)
            return m_items[index];
        detail::ReportColl(E_INVALIDARG, detail::CollSite::ArrayBadIndex);
        return detail::SpareElement<T>();
    }

    int64_t SteppedCapacity() const {
        if (!m_items)
            return m_growBy;
        return int64_t{m_capacity} + (m_growBy ? m_growBy : std::clamp(m_count / 8, 4, 1024));
    }

    T TakeLast() {
        T last(std::move(m_items[--m_count]));
        std::destroy_at(m_items + m_count);
        return last;
    }

    void Swap(CKelArray& other) {
        std::swap(m_items, other.m_items);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_growBy, other.m_growBy);
    }

    T* m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_growBy = 0;
};

// Holds one reference on each element that is not null.
template <class Interface>
using CKelInterfaceArray = CKelArray<CKelComPtr<Interface>>;
