// The alphabets of the DEFLATE format (RFC 1951, 3.2.5), and lookup tables made from them at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace detail {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kDistanceWindow = 32768;
// A longest match and the bytes that the hash after it needs. Matches stay this far inside the distance window.
constexpr int kMinLookahead = kMaxMatch + kMinMatch + 1;
constexpr int kMaxDistance = kDistanceWindow - kMinLookahead;

constexpr int kEndOfBlock = 256;
constexpr int kFirstLengthSymbol = 257;
constexpr int kLengthCodes = 29;
constexpr int kLiteralSymbols = kFirstLengthSymbol + kLengthCodes;
constexpr int kDistanceCodes = 30;

// A code stands for `base` plus the value of the extra bits that follow it.
struct CodeRange {
    int base;
    int extraBits;

    constexpr int End() const { return base + (1 << extraBits); }
};

// The first two groups of codes have no extra bits, and each later group has one more.
template <int kCount>
constexpr std::array<CodeRange, kCount> MakeRanges(int groupSize) {
    std::array<CodeRange, kCount> ranges{};
    for (int code = 1; code < kCount; ++code)
        ranges[code] = {ranges[code - 1].End(), code < groupSize ? 0 : code / groupSize - 1};
    return ranges;
}

// Lengths count from kMinMatch, distances from 1. The longest match has a code of its own.
inline constexpr auto kLengthRanges = [] {
    auto ranges = MakeRanges<kLengthCodes>(4);
    ranges.back() = {kMaxMatch - kMinMatch, 0};
    return ranges;
}();
inline constexpr auto kDistanceRanges = MakeRanges<kDistanceCodes>(2);

// Far distances are looked up in steps, which all their ranges are multiples of.
constexpr int kLookupSize = 256;
constexpr int kFarStep = 128;

static_assert(kLengthRanges[kLengthCodes - 2].End() == kLookupSize, "ct_init: length != 256");
static_assert(kDistanceRanges[15].End() == kLookupSize, "ct_init: dist != 256");
static_assert(kDistanceRanges.back().End() / kFarStep == kLookupSize, "ct_init: 256+dist != 512");

constexpr std::array<uint8_t, kLookupSize> MakeLookup(const auto& ranges, int step) {
    std::array<uint8_t, kLookupSize> codes{};
    size_t code = 0;
    for (int slot = 0; slot < kLookupSize; ++slot) {
        while (code + 1 < ranges.size() && ranges[code + 1].base <= slot * step)
            ++code;
        codes[slot] = static_cast<uint8_t>(code);
    }
    return codes;
}

inline constexpr auto kLengthCodeOf = MakeLookup(kLengthRanges, 1);
inline constexpr auto kNearCodeOf = MakeLookup(kDistanceRanges, 1);
inline constexpr auto kFarCodeOf = MakeLookup(kDistanceRanges, kFarStep);

constexpr int DistanceCodeOf(uint32_t distance) {
    const uint32_t offset = distance - 1;
    return offset < kLookupSize ? kNearCodeOf[offset] : kFarCodeOf[offset / kFarStep];
}

}  // namespace detail
