// Finds code lengths: an optimal tree first, then its deepest leaves are lifted to the limit.
#include "strings/zip/KelHuffman.h"

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>

namespace {

// The number of codes of each length.
using LengthCounts = std::array<int, kKelHuffmanMaxLength + 1>;

// Leaves have their symbols' numbers; inner nodes follow, each after its children.
class CTree {
public:
    explicit CTree(std::span<const uint16_t> frequencies) {
        const auto symbolCount = static_cast<uint16_t>(frequencies.size());
        for (uint16_t symbol = 0; symbol < symbolCount; ++symbol) {
            if (frequencies[symbol] != 0)
                Push({frequencies[symbol], 0, symbol});
        }
        for (uint16_t symbol = 0; m_heapSize < 2; ++symbol) {
            if (frequencies[symbol] == 0)
                Push({0, 0, symbol});
        }
        while (m_heapSize > 1)
            JoinLightest();
    }

    // The rarest first.
    std::span<const uint16_t> GetLeaves() const { return {m_leaves, m_leafCount}; }

    // Leaves that lie deeper count as `maxLength`.
    LengthCounts CountDepths(int maxLength) const {
        int depths[kMaxNodes];
        const int root = m_nextNode - 1;
        depths[root] = 0;
        for (int node = root - 1; node >= kFirstInner; --node)
            depths[node] = depths[m_parents[node]] + 1;
        LengthCounts counts{};
        for (const uint16_t leaf : GetLeaves())
            ++counts[std::min(depths[m_parents[leaf]] + 1, maxLength)];
        return counts;
    }

private:
    static constexpr int kFirstInner = kKelHuffmanMaxSymbols;
    static constexpr int kMaxNodes = 2 * kKelHuffmanMaxSymbols;

    // Of equal weights the flatter goes first, which keeps the tree low.
    struct Subtree {
        uint16_t weight;
        uint16_t height;
        uint16_t node;

        bool operator>(const Subtree& other) const {
            return std::tie(weight, height, node) > std::tie(other.weight, other.height, other.node);
        }
    };

    void Push(Subtree subtree) {
        m_heap[m_heapSize++] = subtree;
        std::push_heap(m_heap, m_heap + m_heapSize, std::greater());
    }

    Subtree TakeChild() {
        std::pop_heap(m_heap, m_heap + m_heapSize, std::greater());
        const Subtree child = m_heap[--m_heapSize];
        m_parents[child.node] = m_nextNode;
        if (child.node < kFirstInner)
            m_leaves[m_leafCount++] = child.node;
        return child;
    }

    void JoinLightest() {
        const Subtree a = TakeChild();
        const Subtree b = TakeChild();
        Push({static_cast<uint16_t>(a.weight + b.weight), static_cast<uint16_t>(std::max(a.height, b.height) + 1),
              m_nextNode++});
    }

    Subtree m_heap[kKelHuffmanMaxSymbols];
    int m_heapSize = 0;
    uint16_t m_parents[kMaxNodes];
    uint16_t m_nextNode = kFirstInner;
    uint16_t m_leaves[kKelHuffmanMaxSymbols];
    size_t m_leafCount = 0;
};

// Lifted leaves overfill the code space. Each turn frees the room of one longest code: the deepest shorter code
// grows by a bit and takes a longest one as its sibling.
void FitCodeSpace(LengthCounts& counts, int maxLength) {
    int excess = -(1 << maxLength);
    for (int length = 1; length <= maxLength; ++length)
        excess += counts[length] << (maxLength - length);
    for (; excess > 0; --excess) {
        int length = maxLength - 1;
        while (counts[length] == 0)
            --length;
        --counts[length];
        counts[length + 1] += 2;
        --counts[maxLength];
    }
}

}  // namespace

bool KelHuffmanBuild(std::span<const uint16_t> frequencies, int maxLength, std::span<KelHuffmanCode> codes) {
    const CTree tree(frequencies);
    LengthCounts counts = tree.CountDepths(maxLength);
    FitCodeSpace(counts, maxLength);

    std::ranges::fill(codes, KelHuffmanCode{});
    int length = maxLength;
    for (const uint16_t leaf : tree.GetLeaves()) {
        while (counts[length] == 0)
            --length;
        --counts[length];
        codes[leaf].length = static_cast<uint8_t>(length);
    }
    return KelHuffmanAssignBits(codes);
}
