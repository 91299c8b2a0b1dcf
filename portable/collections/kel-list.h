// The doubly linked list.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "portable/collections/kel-coll.h"

// Elements never move. An element has left the list before its destructor runs, which may use the list.
template <class T>
class CKelList {
public:
    struct CNode {
        CNode* next;
        CNode* previous;
        T element;
    };

    template <class Element>
    struct Iterator {
        CNode* node;

        Element& operator*() const { return node->element; }
        void operator++() { node = node->next; }
        bool operator==(const Iterator&) const = default;
    };

    CKelList() : CKelList(10) {}
    explicit CKelList(int32_t blockSize) : m_pool(blockSize) {}
    CKelList(const CKelList&) = delete;
    CKelList& operator=(const CKelList&) = delete;
    ~CKelList() { RemoveAll(); }

    int32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    Iterator<T> begin() { return {m_head}; }
    Iterator<T> end() { return {nullptr}; }
    Iterator<const T> begin() const { return {m_head}; }
    Iterator<const T> end() const { return {nullptr}; }

    CNode* GetHeadPosition() const { return m_head; }

    // Returns the element at `position` and moves on; the position is null after the last element.
    T& GetNext(CNode*& position) const {
        if (position)
            return std::exchange(position, position->next)->element;
        detail::ReportColl(E_FAIL, detail::CollSite::ListNullPosition);
        return detail::SpareElement<T>();
    }

    // When memory has run out it reports that and returns null.
    CNode* AddTail(T element) {
        void* room = m_pool.Take();
        if (!room) {
            detail::ReportColl(E_OUTOFMEMORY, detail::CollSite::ListNoNodeBlock);
            return nullptr;
        }
        CNode* node = new (room) CNode{nullptr, m_tail, std::move(element)};
        (m_tail ? m_tail->next : m_head) = node;
        ++m_count;
        return m_tail = node;
    }

    // Takes the node out of the list and destroys its element. The last one takes the node blocks with it.
    void FreeNode(CNode* node) {
        if (!node)
            return detail::ReportColl(E_FAIL, detail::CollSite::ListNullNode);
        (node->previous ? node->previous->next : m_head) = node->next;
        (node->next ? node->next->previous : m_tail) = node->previous;
        [[maybe_unused]] const T destroyedLast(std::move(node->element));
        std::destroy_at(node);
        m_pool.Give(node);
        if (--m_count == 0)
            m_pool.FreeBlocks();
    }

    void RemoveAll() {
        while (m_head)
            FreeNode(m_head);
        if (std::exchange(m_count, 0) != 0)
            detail::ReportColl(E_FAIL, detail::CollSite::ListMissingHead);
    }

private:
    CNode* m_head = nullptr;
    CNode* m_tail = nullptr;
    int32_t m_count = 0;
    detail::CNodePool<CNode> m_pool;
};
