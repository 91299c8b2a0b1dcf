// Sizes and sends a block, with the description of its codes where it has its own (RFC 1951, 3.2.3 to 3.2.7).
#include "strings/zip/KelDeflateBlock.h"

#include <algorithm>

using namespace detail;

namespace {

// Closes a block by working out its size in each of DEFLATE's three codings and writing the
// smallest. Send builds the block's own Huffman codes from the gathered frequencies, sizes them
// together with their description, and compares them with the fixed codes and with a plain copy of
// the input. It then replays the recorded symbols or passes the input through. Sizing and sending
// must agree bit for bit, which Send checks at the end before it clears the block for the next
// symbols.
constexpr int kHeaderBits = 3;
// The length and its complement, two bytes each.
constexpr int kStoredLengthBytes = 4;
constexpr int kFixedDistanceBits = 5;

// The last two symbols never occur in a stream, but they take part in the assignment of codes.
// With them, 24 codes of 7 bits, 152 of 8 and 112 of 9 fill the code space exactly.
constexpr auto kFixedLiterals = [] {
    std::array<KelHuffmanCode, 288> codes{};
    for (size_t symbol = 0; symbol < codes.size(); ++symbol)
        codes[symbol].length = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    KelHuffmanAssignBits(codes);
    return codes;
}();

constexpr auto kFixedDistances = [] {
    std::array<KelHuffmanCode, 32> codes{};
    codes.fill({0, kFixedDistanceBits});
    KelHuffmanAssignBits(codes);
    return codes;
}();

// Counts the header and rounds up: 10 bits of content make 13 with the header, so 2 bytes.
uint32_t BlockBytes(uint32_t bits) {
    return (bits + kHeaderBits + 7) / 8;
}

inline void PutCode(CKelDeflateOutput& output, KelHuffmanCode code) {
    // A length of zero means that the symbol was not counted when the codes were built.
    output.Check(code.length != 0, "invalid length");
    output.PutBits(code.bits, code.length);
}

// A block's own codes, and their description: the code lengths in runs, themselves Huffman coded.
class CDynamicCodes {
public:
    CDynamicCodes(std::span<const uint16_t> literalFrequencies, std::span<const uint16_t> distanceFrequencies,
                  CKelDeflateOutput& output)
        : m_output(output) {
        // The order matters. Lengths exist only after Build, both descriptions append to the same
        // list of runs with the literals first, and the run codes need the frequencies of all
        // runs.
        Build(literalFrequencies, kKelHuffmanMaxLength, literals);
        Build(distanceFrequencies, kKelHuffmanMaxLength, distances);
        m_literalCount = DescribeLengths(literals);
        m_distanceCount = DescribeLengths(distances);
        Build(m_runFrequencies, kMaxRunCodeLength, m_runCodes);
        // Unused run codes at the end of the sending order need no length. If 15 and 1 are unused
        // but 14 is used, 17 lengths remain.
        while (m_runCodeCount > kMinRunCodes && m_runCodes[kRunCodeOrder[m_runCodeCount - 1]].length == 0)
            --m_runCodeCount;
    }

    // Must mirror SendDescription field by field, or the choice of coding and the final size check
    // go wrong.
    uint32_t CountDescriptionBits() const {
        uint32_t bits =
            kLiteralCountBits + kDistanceCountBits + kRunCodeCountBits + kRunCodeLengthBits * m_runCodeCount;
        for (const Run& run : std::span(m_runs, m_runCount))
            bits += m_runCodes[run.symbol].length + run.extraBits;
        return bits;
    }

    void SendDescription() const {
        m_output.Check(m_literalCount >= kFirstLengthSymbol && m_distanceCount >= 1, "not enough codes");
        m_output.Check(m_literalCount <= kLiteralSymbols && m_distanceCount <= kDistanceCodes, "too many codes");
        // Each count is sent less the smallest one allowed, so that it fits its few bits.
        m_output.PutBits(m_literalCount - kFirstLengthSymbol, kLiteralCountBits);
        m_output.PutBits(m_distanceCount - 1, kDistanceCountBits);
        m_output.PutBits(m_runCodeCount - kMinRunCodes, kRunCodeCountBits);
        for (const uint8_t symbol : std::span(kRunCodeOrder, m_runCodeCount))
            m_output.PutBits(m_runCodes[symbol].length, kRunCodeLengthBits);
        for (const Run& run : std::span(m_runs, m_runCount)) {
            PutCode(m_output, m_runCodes[run.symbol]);
            m_output.PutBits(run.extra, run.extraBits);
        }
    }

    std::array<KelHuffmanCode, kLiteralSymbols> literals;
    std::array<KelHuffmanCode, kDistanceCodes> distances;

private:
    static constexpr int kLiteralCountBits = 5;
    static constexpr int kDistanceCountBits = 5;
    static constexpr int kRunCodeCountBits = 4;
    static constexpr int kRunCodeLengthBits = 3;
    static constexpr int kMaxRunCodeLength = 7;
    static constexpr int kMinRunCodes = 4;
    static constexpr int kRunCodes = 19;
    // The order in which DEFLATE sends these lengths. The less likely ones come last, where they
    // can be left out.
    static constexpr uint8_t kRunCodeOrder[kRunCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                         11, 4,  12, 3, 13, 2, 14, 1, 15};

    struct Repeat {
        uint8_t symbol;
        CodeRange counts;
    };
    // Base and extra bits give the counts that one run can cover: 3 to 6 here, 3 to 10 for few
    // zeros, 11 to 138 for many.
    static constexpr Repeat kRepeatPrevious = {16, {3, 2}};
    static constexpr Repeat kFewZeros = {17, {3, 3}};
    static constexpr Repeat kManyZeros = {18, {11, 7}};

    // The symbol is a code length from 0 to 15, or one of the repeats, whose extra value is the
    // count less its base.
    struct Run {
        uint8_t symbol;
        uint8_t extra;
        uint8_t extraBits;
    };

    void Build(std::span<const uint16_t> frequencies, int maxLength, std::span<KelHuffmanCode> codes) {
        m_output.Check(KelHuffmanBuild(frequencies, maxLength, codes), "inconsistent bit counts");
    }

    // Leaves out the unused symbols at the end, and returns how many remain.
    int DescribeLengths(std::span<const KelHuffmanCode> codes) {
        // At least one length must be nonzero, since back() needs a span that is not empty.
        while (codes.back().length == 0)
            codes = codes.first(codes.size() - 1);
        for (auto start = codes.begin(); start != codes.end();) {
            const uint8_t length = start->length;
            const auto end = std::find_if(start, codes.end(), [length](auto code) { return code.length != length; });
            DescribeEqualLengths(length, end - start);
            start = end;
        }
        return static_cast<int>(codes.size());
    }

    void DescribeEqualLengths(uint8_t length, int count) {
        if (length == 0) {
            // The longer repeat goes first. Of 140 zeros it takes 138, and the 2 left are too few
            // for the shorter one and go out singly.
            count = AddRepeats(kFewZeros, AddRepeats(kManyZeros, count));
        } else {
            // The length itself must come first, as the repeat refers to the one before. Ten
            // lengths of 8 become an 8, a repeat of 6 and a repeat of 3.
            AddRun({length, 0, 0});
            count = AddRepeats(kRepeatPrevious, count - 1);
        }
        for (; count > 0; --count)
            AddRun({length, 0, 0});
    }

    // Returns what is left of `count`, which is too little for this kind of repeat.
    int AddRepeats(const Repeat& repeat, int count) {
        while (count >= repeat.counts.base) {
            const int taken = std::min(count, repeat.counts.End() - 1);
            m_output.Check(repeat.symbol != kRepeatPrevious.symbol || (taken >= 3 && taken <= 6), " 3_6?");
            AddRun({repeat.symbol, static_cast<uint8_t>(taken - repeat.counts.base),
                    static_cast<uint8_t>(repeat.counts.extraBits)});
            count -= taken;
        }
        return count;
    }

    void AddRun(Run run) {
        m_runs[m_runCount++] = run;
        ++m_runFrequencies[run.symbol];
    }

    CKelDeflateOutput& m_output;
    int m_literalCount = 0;
    int m_distanceCount = 0;
    // Each run stands for at least one length, so there are never more runs than symbols.
    Run m_runs[kLiteralSymbols + kDistanceCodes];
    size_t m_runCount = 0;
    std::array<uint16_t, kRunCodes> m_runFrequencies{};
    std::array<KelHuffmanCode, kRunCodes> m_runCodes;
    size_t m_runCodeCount = kRunCodes;
};

}  // namespace

void CKelDeflateBlock::Clear() {
    m_symbolCount = 0;
    m_matchCount = 0;
    m_inputSize = 0;
    m_literalFrequencies.fill(0);
    m_distanceFrequencies.fill(0);
    // Each block ends with this symbol once. Counting it in advance gives it a code and includes
    // it in the sizes.
    m_literalFrequencies[kEndOfBlock] = 1;
}

void CKelDeflateBlock::Send(const uint8_t* input, bool last) {
    const CDynamicCodes dynamic(m_literalFrequencies, m_distanceFrequencies, m_output);
    const uint32_t dynamicBits = dynamic.CountDescriptionBits() + CountSymbolBits(dynamic.literals, dynamic.distances);
    const uint32_t fixedBits = CountSymbolBits(kFixedLiterals, kFixedDistances);
    const uint32_t storedBytes = m_inputSize + kStoredLengthBytes;

    uint64_t expectedEnd = m_output.GetBitsSent() + kHeaderBits;
    // A stored block needs its input still in the window and a length that fits 16 bits. It wins
    // ties: 100 input bytes take 104, and so do 825 coded bits with their header.
    if (input && m_inputSize <= UINT16_MAX && storedBytes <= BlockBytes(std::min(fixedBits, dynamicBits))) {
        // The header is padded to a whole byte before the lengths and the data. If it ends at bit
        // 13, 100 input bytes end at (2 + 104) * 8 = 848.
        expectedEnd = ((expectedEnd + 7) / 8 + storedBytes) * 8;
        SendStored(input, last);
    } else if (BlockBytes(fixedBits) <= BlockBytes(dynamicBits)) {
        expectedEnd += fixedBits;
        SendHeader(Coding::Fixed, last);
        SendSymbols(kFixedLiterals, kFixedDistances);
    } else {
        expectedEnd += dynamicBits;
        SendHeader(Coding::Dynamic, last);
        dynamic.SendDescription();
        SendSymbols(dynamic.literals, dynamic.distances);
    }
    m_output.Check(m_output.GetBitsSent() == expectedEnd, "bad compressed size");
    Clear();
}

// A block of mostly literals that has halved its input all the same is better closed than diluted.
bool CKelDeflateBlock::IsWorthEndingEarly() const {
    // A rough estimate: 8 bits for each symbol, plus the distances at their fixed length. With
    // 4096 symbols and 1000 matches of 5 extra distance bits it is 5346 bytes, so the block ends
    // if it covers at least 10694 input bytes.
    uint32_t bits = 8 * m_symbolCount;
    for (int code = 0; code < kDistanceCodes; ++code)
        bits += m_distanceFrequencies[code] * (kFixedDistanceBits + kDistanceRanges[code].extraBits);
    return m_matchCount < m_symbolCount / 2 && bits / 8 < static_cast<uint32_t>(m_inputSize) / 2;
}

uint32_t CKelDeflateBlock::CountSymbolBits(Codes literals, Codes distances) const {
    uint32_t bits = 0;
    for (int symbol = 0; symbol < kLiteralSymbols; ++symbol)
        bits += m_literalFrequencies[symbol] * literals[symbol].length;
    // The loop above has counted the codes of the lengths, so only their extra bits are added
    // here.
    for (int code = 0; code < kLengthCodes; ++code)
        bits += m_literalFrequencies[kFirstLengthSymbol + code] * kLengthRanges[code].extraBits;
    for (int code = 0; code < kDistanceCodes; ++code)
        bits += m_distanceFrequencies[code] * (distances[code].length + kDistanceRanges[code].extraBits);
    return bits;
}

void CKelDeflateBlock::SendHeader(Coding coding, bool last) {
    // The lowest bit marks the last block. A last block with its own codes gets 2 << 1 | 1 = 5.
    m_output.PutBits(static_cast<uint32_t>(coding) << 1 | last, kHeaderBits);
}

void CKelDeflateBlock::SendStored(const uint8_t* input, bool last) {
    SendHeader(Coding::Stored, last);
    // Zero bits up to the next byte boundary: 3 of them after 13 bits, none when already there.
    m_output.PutBits(0, static_cast<int>(-m_output.GetBitsSent() % 8));
    m_output.PutBits(m_inputSize, 16);
    m_output.PutBits(m_inputSize ^ UINT16_MAX, 16);
    // The header and lengths must go out before the input bytes that follow them.
    m_output.Flush();
    m_output.PassThrough({input, static_cast<size_t>(m_inputSize)});
}

void CKelDeflateBlock::SendSymbols(Codes literals, Codes distances) {
    CKelDeflateOutput& output = m_output;
    for (uint32_t i = 0; i < m_symbolCount; ++i) {
        const int value = m_values[i];
        const int distance = m_distances[i];
        if (distance == 0) {
            PutCode(output, literals[value]);
            continue;
        }
        // The value is the length less kMinMatch, and the bases are on the same scale. Length 14
        // gives value 11, symbol 266 and one extra bit, set to 1.
        const int lengthCode = kLengthCodeOf[value];
        PutCode(output, literals[kFirstLengthSymbol + lengthCode]);
        output.PutBits(value - kLengthRanges[lengthCode].base, kLengthRanges[lengthCode].extraBits);

        const int distanceCode = DistanceCodeOf(distance);
        output.Check(distanceCode < kDistanceCodes, "bad d_code");
        PutCode(output, distances[distanceCode]);
        // These bases count from distance 1 as zero. Distance 100 has code 13 with base 96, so 99
        // - 96 = 3 goes out in 5 bits.
        output.PutBits(distance - 1 - kDistanceRanges[distanceCode].base, kDistanceRanges[distanceCode].extraBits);
    }
    PutCode(output, literals[kEndOfBlock]);
}
