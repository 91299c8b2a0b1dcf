// What the containers share: their misuse reports and the pool that their nodes come from.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "portable/trace/kel-assert.h"

namespace detail {

// Site numbers stay fixed across builds so that support can group reports.
enum class CollSite : int32_t {
    ArrayBadIndex = 700,
    ArrayCannotGrow = 740,
    ListNullPosition = 1403,
    ListNoNodeBlock = 1440,
    ListMissingHead = 1476,
    ListNullNode = 1490,
    MapNoFirstBins = 2515,
    MapNoNodeBlock = 2734,
    MapNoFreeNode = 2745,
    MapNullNode = 2780,
    MapNoRehashBins = 2980,
};

inline void ReportColl(HRESULT error, CollSite site) {
    KelReportAtlThrow(error, "kel-coll", static_cast<int32_t>(site));
}

// What an operation that returns a reference gives after it has reported a failure: a fresh value in no container.
template <class T>
T& SpareElement() {
    alignas(T) static std::byte spare[sizeof(T)];
    return *new (spare) T();
}

// Room for nodes, carved from blocks and recycled through a free list. It constructs and destroys no node.
template <class Node>
class CNodePool {
public:
    explicit CNodePool(int32_t blockSize) : m_blockSize(blockSize > 0 ? blockSize : 1) {}
    CNodePool(CNodePool&& other) noexcept : m_blockSize(other.m_blockSize) { Swap(other); }
    ~CNodePool() { FreeBlocks(); }

    void Swap(CNodePool& other) {
        std::swap(m_blockSize, other.m_blockSize);
        std::swap(m_blocks, other.m_blocks);
        std::swap(m_free, other.m_free);
    }

    // Null when memory has run out.
    void* Take() {
        if (!m_free && !AddBlock())
            return nullptr;
        return std::exchange(m_free, m_free->next);
    }

    void Give(void* room) { m_free = new (room) Link{m_free}; }

    void FreeBlocks() {
        m_free = nullptr;
        while (m_blocks)
            std::free(std::exchange(m_blocks, m_blocks->next));
    }

private:
    struct Link {
        Link* next;
    };

    bool AddBlock() {
        constexpr size_t kLinkSize = alignof(Node) > sizeof(Link) ? alignof(Node) : sizeof(Link);
        if (static_cast<size_t>(m_blockSize) > (PTRDIFF_MAX - kLinkSize) / sizeof(Node))
            return false;
        auto* block = static_cast<std::byte*>(std::calloc(1, kLinkSize + m_blockSize * sizeof(Node)));
        if (!block)
            return false;
        m_blocks = new (block) Link{m_blocks};
        for (int32_t i = m_blockSize - 1; i >= 0; --i)
            Give(block + kLinkSize + i * sizeof(Node));
        return true;
    }

    int32_t m_blockSize;
    Link* m_blocks = nullptr;
    Link* m_free = nullptr;
};

}  // namespace detail
