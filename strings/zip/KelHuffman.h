// Canonical Huffman codes of limited length (RFC 1951, 3.2.2).
#pragma once

#include <cstdint>
#include <span>

constexpr int kKelHuffmanMaxLength = 15;
constexpr int kKelHuffmanMaxSymbols = 288;

struct KelHuffmanCode {
    uint16_t bits;   // reversed, as they are sent
    uint8_t length;  // 0 for a symbol that has no code
};

// Gives every symbol that occurs a code, and two symbols at least, since a lone code would be incomplete.
// The frequencies add up to less than 65536. False when the lengths came out inconsistent.
[[nodiscard]] bool KelHuffmanBuild(std::span<const uint16_t> frequencies, int maxLength,
                                   std::span<KelHuffmanCode> codes);

// Fills in the bits of codes whose lengths are set. False unless these make a complete code.
constexpr bool KelHuffmanAssignBits(std::span<KelHuffmanCode> codes) {
    uint32_t counts[kKelHuffmanMaxLength + 1] = {};
    for (const KelHuffmanCode& code : codes)
        ++counts[code.length];
    uint32_t next[kKelHuffmanMaxLength + 1] = {};
    for (int length = 2; length <= kKelHuffmanMaxLength; ++length)
        next[length] = (next[length - 1] + counts[length - 1]) * 2;

    for (KelHuffmanCode& code : codes) {
        const uint32_t value = next[code.length]++;
        code.bits = 0;
        for (int bit = 0; bit < code.length; ++bit)
            code.bits = static_cast<uint16_t>(code.bits << 1 | (value >> bit & 1));
    }
    return next[kKelHuffmanMaxLength] == 1u << kKelHuffmanMaxLength;
}
