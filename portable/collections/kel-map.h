// The chained hash map, keyed by text of either width or by a plain 32-bit value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "portable/collections/kel-coll.h"
#include "portable/text/kel-string.h"

namespace detail {

template <class Key>
struct KeyTraits {
    static uint32_t Hash(Key key) {
        if constexpr (std::is_pointer_v<Key>)
            return reinterpret_cast<uintptr_t>(key);
        else
            return static_cast<uint32_t>(key);
    }
    static bool Equal(Key stored, Key key) { return stored == key; }
};

template <class Char, uint32_t (*HashText)(const Char*)>
struct TextKeyTraits {
    static uint32_t Hash(const Char* key) { return HashText(key); }
    static bool Equal(const Char* stored, const Char* key) {
        if (!key)
            return !*stored;
        while (*stored && *stored == *key)
            ++stored, ++key;
        return *stored == *key;
    }
};

template <>
struct KeyTraits<CKelString> : TextKeyTraits<wchar_t, KelHashString> {};
template <>
struct KeyTraits<CKelStringA> : TextKeyTraits<char, KelHashStringA> {};

inline constexpr uint32_t kMinBinCount = 17;

inline constexpr uint32_t kBinCounts[] = {
    17,      23,      29,      37,      41,      53,      67,      83,      103,     131,     163,      211,
    257,     331,     409,     521,     647,     821,     1031,    1291,    1627,    2053,    2591,     3251,
    4099,    5167,    6521,    8209,    10331,   13007,   16411,   20663,   26017,   32771,   41299,    52021,
    65537,   82571,   104033,  131101,  165161,  208067,  262147,  330287,  416147,  524309,  660563,   832291,
    1048583, 1321139, 1664543, 2097169, 2642257, 3329023, 4194319, 5284493, 6658049, 8388617, 10568993, 13316089};

inline uint32_t TruncateCount(double count) {
    return count < UINT32_MAX ? static_cast<uint32_t>(count) : UINT32_MAX;
}

}  // namespace detail

// A text key is given as a string, whose buffer the map then shares, or as a pointer. Case matters.
// Iteration goes by bin, and within a bin from the newest element on; HTTP authentication depends on that order.
// Nodes never move, but any insertion or removal may change the order: do neither while iterating.
// An element has left the map before its destructor runs, which may use the map.
//
//     for (const auto& node : map) Use(node.key, node.value);
template <class Key, class Value>
class CKelMap {
public:
    struct CNode {
        Key key;
        Value value;
        CNode* next;
        uint32_t hash;
    };

    template <class Node>
    struct Iterator {
        const CKelMap* map;
        Node* node;

        Node& operator*() const { return *node; }
        void operator++() { node = map->FindNextNode(node); }
        bool operator==(const Iterator&) const = default;
    };

    CKelMap() : CKelMap(detail::kMinBinCount) {}
    explicit CKelMap(uint32_t binCount, float optimalLoad = 0.75f, float lowLoad = 0.25f, float highLoad = 2.25f,
                     int32_t blockSize = 10)
        : m_binCount(std::max(binCount, 1u)), m_pool(blockSize) {
        SetOptimalLoad(optimalLoad, lowLoad, highLoad);
    }

    // The copy iterates in the same order.
    CKelMap(const CKelMap& other) : CKelMap(other.m_binCount, other.m_optimalLoad, other.m_lowLoad, other.m_highLoad) {
        m_highThreshold = UINT32_MAX;
        for (const CNode& node : other) {
            if (CNode* copy = InsertNode(node.key, node.hash % m_binCount, node.hash))
                copy->value = node.value;
        }
        ReverseChains();
        UpdateRehashThresholds();
    }
    CKelMap(CKelMap&& other) noexcept : CKelMap() { Swap(other); }
    CKelMap& operator=(CKelMap other) noexcept {
        Swap(other);
        return *this;
    }

    // A destroyed global map still reads as empty, for the destructors that run after it.
    ~CKelMap() {
        while (m_bins)
            RemoveAll();
        asm volatile("" : : "r"(this) : "memory");  // keeps the compiler from dropping those last stores
    }

    uint32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    uint32_t GetBinCount() const { return m_binCount; }

    // Null when the key is absent.
    CNode* Lookup(const auto& key) { return Find(key); }
    const CNode* Lookup(const auto& key) const { return Find(key); }

    // Inserts or replaces. When memory has run out it reports that and returns null.
    CNode* SetAt(const auto& key, Value value) {
        CNode* node = FindOrInsert(key);
        if (node)
            std::swap(node->value, value);
        return node;
    }

    // Inserts a value-initialised value when the key is absent.
    Value& operator[](const auto& key) {
        CNode* node = FindOrInsert(key);
        return node ? node->value : detail::SpareElement<Value>();
    }

    bool RemoveKey(const auto& key) {
        uint32_t bin, hash;
        CNode* previous;
        CNode* node = GetNode(key, bin, hash, previous);
        if (!node)
            return false;
        (previous ? previous->next : m_bins[bin]) = node->next;
        FreeNode(node);
        return true;
    }

    // Frees all memory and keeps the bin count. The map is empty before the first element is destroyed.
    void RemoveAll() {
        const detail::CNodePool<CNode> blocks(std::move(m_pool));
        CNode** bins = std::exchange(m_bins, nullptr);
        const uint32_t binCount = bins ? m_binCount : 0;
        m_count = 0;
        for (uint32_t bin = 0; bin < binCount; ++bin) {
            for (CNode* node = bins[bin]; node;)
                std::destroy_at(std::exchange(node, node->next));
        }
        FreeBins(bins);
    }

    Iterator<CNode> begin() { return {this, GetStartPosition()}; }
    Iterator<CNode> end() { return {this, nullptr}; }
    Iterator<const CNode> begin() const { return {this, GetStartPosition()}; }
    Iterator<const CNode> end() const { return {this, nullptr}; }

    // A position is the node that GetNext returns next, and null at the end.
    CNode* GetStartPosition() const { return m_count ? FirstNodeFrom(0) : nullptr; }
    CNode* GetNext(CNode*& position) const {
        return position ? std::exchange(position, FindNextNode(position)) : nullptr;
    }
    CNode* FindNextNode(const CNode* node) const {
        return node->next ? node->next : FirstNodeFrom(node->hash % m_binCount + 1);
    }

    // Loads are elements per bin. No rehash follows.
    void SetOptimalLoad(float optimalLoad, float lowLoad, float highLoad) {
        m_optimalLoad = optimalLoad;
        m_lowLoad = lowLoad;
        m_highLoad = highLoad;
        UpdateRehashThresholds();
    }

    // The bin count that suits `count` elements.
    uint32_t PickSize(uint32_t count) const {
        const uint32_t wanted = detail::TruncateCount(static_cast<double>(count) / m_optimalLoad);
        const uint32_t* prime = std::ranges::lower_bound(detail::kBinCounts, wanted);
        return prime != std::end(detail::kBinCounts) ? *prime : wanted;
    }

    // When memory has run out it reports that and keeps the old bins.
    void Rehash(uint32_t binCount) {
        if (binCount == m_binCount || binCount == 0)
            return;
        if (!m_bins) {
            ResetBins(binCount, false);
            return;
        }
        CNode** bins = AllocateBins(binCount);
        if (!bins)
            return detail::ReportColl(E_OUTOFMEMORY, detail::CollSite::MapNoRehashBins);
        for (uint32_t bin = 0; bin < m_binCount; ++bin) {
            while (CNode* node = m_bins[bin])
                MoveHead(m_bins[bin], bins[node->hash % binCount]);
        }
        AdoptBins(bins, binCount);
    }

private:
    using Traits = detail::KeyTraits<Key>;

    CNode* GetNode(const auto& key, uint32_t& bin, uint32_t& hash, CNode*& previous) const {
        hash = Traits::Hash(key);
        bin = hash % m_binCount;
        previous = nullptr;
        for (CNode* node = m_bins ? m_bins[bin] : nullptr; node; previous = node, node = node->next) {
            if (node->hash == hash && Traits::Equal(node->key, key))
                return node;
        }
        return nullptr;
    }

    CNode* Find(const auto& key) const {
        uint32_t bin, hash;
        CNode* previous;
        return GetNode(key, bin, hash, previous);
    }

    CNode* FindOrInsert(const auto& key) {
        uint32_t bin, hash;
        CNode* previous;
        CNode* node = GetNode(key, bin, hash, previous);
        return node ? node : InsertNode(key, bin, hash);
    }

    CNode* InsertNode(const auto& key, uint32_t bin, uint32_t hash) {
        if (m_bins || ResetBins(m_binCount, true))
            return CreateNode(key, bin, hash);
        detail::ReportColl(E_OUTOFMEMORY, detail::CollSite::MapNoFirstBins);
        return nullptr;
    }

    CNode* CreateNode(const auto& key, uint32_t bin, uint32_t hash) {
        void* room = m_pool.Take();
        if (!room) {
            detail::ReportColl(E_OUTOFMEMORY, detail::CollSite::MapNoNodeBlock);
            detail::ReportColl(E_FAIL, detail::CollSite::MapNoFreeNode);
            return nullptr;
        }
        CNode* node = new (room) CNode{Key(key), Value(), m_bins[bin], hash};
        m_bins[bin] = node;
        if (++m_count > m_highThreshold)
            Rehash(PickSize(m_count));
        return node;
    }

    // The node is already out of its chain.
    void FreeNode(CNode* node) {
        if (!node)
            return detail::ReportColl(E_FAIL, detail::CollSite::MapNullNode);
        [[maybe_unused]] const Value destroyedLast(std::move(node->value));
        std::destroy_at(node);
        m_pool.Give(node);
        if (--m_count < m_lowThreshold)
            Rehash(PickSize(m_count));
        if (m_count == 0)
            m_pool.FreeBlocks();
    }

    CNode* FirstNodeFrom(uint32_t bin) const {
        for (; bin < m_binCount; ++bin) {
            if (m_bins[bin])
                return m_bins[bin];
        }
        return nullptr;
    }

    static void MoveHead(CNode*& from, CNode*& to) {
        CNode* node = std::exchange(from, from->next);
        node->next = std::exchange(to, node);
    }

    void ReverseChains() {
        for (uint32_t bin = 0; m_bins && bin < m_binCount; ++bin) {
            for (CNode* rest = std::exchange(m_bins[bin], nullptr); rest;)
                MoveHead(rest, m_bins[bin]);
        }
    }

    static CNode** AllocateBins(uint32_t binCount) {
        if (binCount > PTRDIFF_MAX / sizeof(void*))
            return nullptr;
        const size_t size = binCount * sizeof(void*);
        void* bins = ::operator new[](size, std::nothrow);
        return static_cast<CNode**>(bins ? std::memset(bins, 0, size) : nullptr);
    }

    static void FreeBins(CNode** bins) {
        if (bins)
            ::operator delete[](bins);
    }

    void AdoptBins(CNode** bins, uint32_t binCount) {
        FreeBins(std::exchange(m_bins, bins));
        m_binCount = binCount;
        UpdateRehashThresholds();
    }

    // For an empty map only.
    bool ResetBins(uint32_t binCount, bool allocate) {
        CNode** bins = allocate ? AllocateBins(binCount) : nullptr;
        if (allocate && !bins)
            return false;
        AdoptBins(bins, binCount);
        return true;
    }

    void UpdateRehashThresholds() {
        const float binCount = static_cast<float>(m_binCount);
        m_highThreshold = detail::TruncateCount(binCount * m_highLoad);
        m_lowThreshold = detail::TruncateCount(binCount * m_lowLoad);
        if (m_lowThreshold < detail::kMinBinCount)
            m_lowThreshold = 0;
    }

    void Swap(CKelMap& other) {
        std::swap(m_bins, other.m_bins);
        std::swap(m_count, other.m_count);
        std::swap(m_binCount, other.m_binCount);
        std::swap(m_optimalLoad, other.m_optimalLoad);
        std::swap(m_lowLoad, other.m_lowLoad);
        std::swap(m_highLoad, other.m_highLoad);
        std::swap(m_highThreshold, other.m_highThreshold);
        std::swap(m_lowThreshold, other.m_lowThreshold);
        m_pool.Swap(other.m_pool);
    }

    CNode** m_bins = nullptr;
    uint32_t m_count = 0;
    uint32_t m_binCount;
    float m_optimalLoad;
    float m_lowLoad;
    float m_highLoad;
    uint32_t m_highThreshold;
    uint32_t m_lowThreshold;
    detail::CNodePool<CNode> m_pool;
};
