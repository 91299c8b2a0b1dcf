// The deflate compressor. It makes a raw stream (RFC 1951) at level 8, with lazy matching.
#pragma once

#include <cstdint>
#include <span>

#include "strings/zip/KelDeflateBlock.h"
#include "strings/zip/KelDeflateCodes.h"
#include "strings/zip/KelDeflateOutput.h"

// About 420 KiB, so not for the stack. It allocates nothing, and serves one stream after another.
class CKelDeflateState {
public:
    CKelDeflateState() = default;
    CKelDeflateState(const CKelDeflateState&) = delete;
    CKelDeflateState& operator=(const CKelDeflateState&) = delete;

    // Compresses all of the input, gathering the output in `buffer`. False when a write or an internal check failed.
    [[nodiscard]] bool Compress(CKelDeflateIo& io, std::span<uint8_t> buffer);

    // The last internal check that failed in the latest stream, or null.
    const char* GetDiagnostic() const { return m_output.GetDiagnostic(); }

private:
    static constexpr int32_t kWindowSize = 2 * detail::kDistanceWindow;
    static constexpr int32_t kHashSize = 32768;

    struct Match {
        int32_t length;
        int32_t distance;
    };

    void Start(CKelDeflateIo& io, std::span<uint8_t> buffer);
    void FindSymbols();
    bool HasInputAhead();
    void FillWindow();
    void Slide();
    int32_t Insert(int32_t position);
    Match MatchHere(int32_t lengthToBeat);
    Match SearchChain(int32_t candidate, int32_t lengthToBeat);
    void SkipTo(int32_t position);
    void SendBlock(bool last);

    CKelDeflateIo* m_io = nullptr;
    CKelDeflateOutput m_output;

    // Positions are offsets in the window.
    int32_t m_position = 0;
    int32_t m_inputEnd = 0;
    int32_t m_blockStart = 0;  // negative once it has slid out
    bool m_inputEnded = false;

    uint8_t m_window[kWindowSize + sizeof(uint32_t)] = {};  // the spare bytes let comparisons go by whole words
    int32_t m_heads[kHashSize];                             // the latest position with each hash
    int32_t m_chains[detail::kDistanceWindow];              // for each position, the one before it with the same hash
    CKelDeflateBlock m_block{m_output};
};
