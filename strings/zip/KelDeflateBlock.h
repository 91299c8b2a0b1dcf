// Gathers the literals and matches of one block and sends them in the shortest of DEFLATE's three codings.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "strings/zip/KelDeflateCodes.h"
#include "strings/zip/KelDeflateOutput.h"
#include "strings/zip/KelHuffman.h"

class CKelDeflateBlock {
public:
    explicit CKelDeflateBlock(CKelDeflateOutput& output) : m_output(output) {}

    void Clear();

    void AddLiteral(uint8_t byte) {
        ++m_literalFrequencies[byte];
        Add(byte, 0, 1);
    }

    void AddMatch(int distance, int length) {
        using namespace detail;
        if (distance < 1 || distance > kMaxDistance || length < kMinMatch || length > kMaxMatch)
            return m_output.Check(false, "ct_tally: bad match");
        ++m_literalFrequencies[kFirstLengthSymbol + kLengthCodeOf[length - kMinMatch]];
        ++m_distanceFrequencies[DistanceCodeOf(distance)];
        ++m_matchCount;
        Add(length - kMinMatch, distance, length);
    }

    // To be asked after every symbol.
    bool ShouldEnd() const {
        return m_symbolCount == kMaxSymbols || (m_symbolCount % kReviewInterval == 0 && IsWorthEndingEarly());
    }

    // The number of input bytes that the symbols stand for.
    int32_t GetInputSize() const { return m_inputSize; }

    // Sends and clears the block. `input` points to its input bytes, or is null when these are no longer at hand.
    void Send(const uint8_t* input, bool last);

private:
    static constexpr uint32_t kMaxSymbols = 32767;
    static constexpr uint32_t kReviewInterval = 4096;

    enum class Coding : uint32_t { Stored = 0, Fixed = 1, Dynamic = 2 };
    using Codes = std::span<const KelHuffmanCode>;

    void Add(int value, int distance, int inputSize) {
        const uint32_t index = m_symbolCount++;
        m_inputSize += inputSize;
        m_distances[index] = static_cast<uint16_t>(distance);
        m_values[index] = static_cast<uint8_t>(value);
    }

    bool IsWorthEndingEarly() const;
    uint32_t CountSymbolBits(Codes literals, Codes distances) const;
    void SendHeader(Coding coding, bool last);
    void SendStored(const uint8_t* input, bool last);
    void SendSymbols(Codes literals, Codes distances);

    CKelDeflateOutput& m_output;
    uint32_t m_symbolCount = 0;
    uint32_t m_matchCount = 0;
    int32_t m_inputSize = 0;
    std::array<uint16_t, detail::kLiteralSymbols> m_literalFrequencies;
    std::array<uint16_t, detail::kDistanceCodes> m_distanceFrequencies;
    uint16_t m_distances[kMaxSymbols];  // 0 marks a literal
    uint8_t m_values[kMaxSymbols];      // the literal, or the length less kMinMatch
};
