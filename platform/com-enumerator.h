// COM's enumerators, over a snapshot of the elements.
#pragma once

#include <algorithm>
#include <memory>

#include "platform/com-object.h"

// `Item` is a copyable holder whose `Share()` gives the `Element` that the caller of Next then owns.
template <class Interface, class Element, class Item>
class CComEnumerator : public CComObjectRoot, public Interface {
public:
    // Hands out an enumerator over the first `count` of `items`. Null items are E_OUTOFMEMORY.
    static HRESULT Create(std::unique_ptr<Item[]> items, ULONG count, ULONG position, Interface*& result) {
        CComEnumerator* created = items ? CComObject<CComEnumerator>::Create() : nullptr;
        result = created;
        if (!created)
            return E_OUTOFMEMORY;
        created->m_items = std::move(items);
        created->m_count = count;
        created->m_position = position;
        created->AddRef();
        return S_OK;
    }

    // Null when memory has run out.
    static std::unique_ptr<Item[]> AllocateItems(ULONG count) {
        return std::unique_ptr<Item[]>(new (std::nothrow) Item[count]);
    }

    STDMETHODIMP Next(ULONG wanted, Element* elements, ULONG* fetched) override {
        if (fetched)
            *fetched = 0;
        if (!elements || (wanted > 1 && !fetched))
            return E_POINTER;
        const ULONG count = std::min(wanted, m_count - m_position);
        for (ULONG i = 0; i < count; ++i)
            elements[i] = m_items[m_position++].Share();
        if (fetched)
            *fetched = count;
        return count == wanted ? S_OK : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG wanted) override {
        const ULONG count = std::min(wanted, m_count - m_position);
        m_position += count;
        return count == wanted ? S_OK : S_FALSE;
    }

    STDMETHODIMP Reset() override {
        m_position = 0;
        return S_OK;
    }

    STDMETHODIMP Clone(Interface** clone) override {
        if (!clone)
            return E_POINTER;
        auto items = AllocateItems(m_count);
        if (items)
            std::copy_n(m_items.get(), m_count, items.get());
        return Create(std::move(items), m_count, m_position, *clone);
    }

protected:
    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {ComPart<Interface>(this)}); }

private:
    std::unique_ptr<Item[]> m_items;
    ULONG m_count = 0;
    ULONG m_position = 0;
};
