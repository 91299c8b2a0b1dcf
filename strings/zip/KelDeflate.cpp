// Turns the input into literals and matches, found through hash chains over a sliding window.
#include "strings/zip/KelDeflate.h"

#include <algorithm>
#include <bit>
#include <cstring>

using namespace detail;

namespace {

// The effort of level 8.
constexpr int32_t kGoodLength = 32;  // from here on, a better match is sought in a quarter of the chain only
constexpr int32_t kMaxLazyLength = 128;
constexpr int32_t kMaxChain = 1024;

// Farther back, a shortest match costs more bits than its literals.
constexpr int32_t kMaxShortestMatchDistance = 4096;
constexpr int32_t kNoMatch = kMinMatch - 1;
// Out of reach from every position, so that the test for distance also ends a chain.
constexpr int32_t kNoPosition = -kDistanceWindow;
constexpr int32_t kChainMask = kDistanceWindow - 1;

template <class Word>
Word Load(const uint8_t* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Reads up to three bytes past `limit`.
inline int32_t CommonLength(const uint8_t* a, const uint8_t* b, int32_t limit) {
    for (int32_t length = 0; length < limit; length += sizeof(uint32_t)) {
        if (const uint32_t difference = Load<uint32_t>(a + length) ^ Load<uint32_t>(b + length))
            return std::min(length + std::countr_zero(difference) / 8, limit);
    }
    return limit;
}

}  // namespace

bool CKelDeflateState::Compress(CKelDeflateIo& io, std::span<uint8_t> buffer) {
    Start(io, buffer);
    FindSymbols();
    SendBlock(true);
    m_output.Flush();
    return !m_output.HasWriteFailed() && !GetDiagnostic();
}

void CKelDeflateState::Start(CKelDeflateIo& io, std::span<uint8_t> buffer) {
    m_io = &io;
    m_output = CKelDeflateOutput(io, buffer);
    m_position = 0;
    m_inputEnd = 0;
    m_blockStart = 0;
    m_inputEnded = false;
    std::ranges::fill(m_heads, kNoPosition);
    std::ranges::fill(m_chains, kNoPosition);
    m_block.Clear();
}

// What starts at a position is held back until the next position has shown that it offers no longer match.
void CKelDeflateState::FindSymbols() {
    bool holding = false;
    Match held = {kNoMatch, 0};
    while (HasInputAhead()) {
        const Match match = MatchHere(held.length);
        const bool adding = holding;
        if (held.length >= kMinMatch && held.length >= match.length) {
            m_block.AddMatch(held.distance, held.length);
            SkipTo(m_position - 1 + held.length);
            holding = false;
            held.length = kNoMatch;
        } else {
            if (holding)
                m_block.AddLiteral(m_window[m_position - 1]);
            ++m_position;
            holding = true;
            held = match;
        }
        if (adding && m_block.ShouldEnd())
            SendBlock(false);
    }
    if (holding)
        m_block.AddLiteral(m_window[m_position - 1]);
}

inline bool CKelDeflateState::HasInputAhead() {
    if (m_inputEnd - m_position >= kMinLookahead)
        return true;
    FillWindow();
    return m_position < m_inputEnd;
}

void CKelDeflateState::FillWindow() {
    while (!m_inputEnded && m_inputEnd - m_position < kMinLookahead) {
        if (m_position >= kDistanceWindow + kMaxDistance)
            Slide();
        const size_t room = kWindowSize - m_inputEnd;
        m_output.Check(room >= 2, "more < 2");
        const uint32_t count = m_output.HasWriteFailed() ? 0 : m_io->ReadInput({m_window + m_inputEnd, room});
        m_inputEnd += count;
        m_inputEnded = count == 0;
    }
}

void CKelDeflateState::Slide() {
    std::memcpy(m_window, m_window + kDistanceWindow, kDistanceWindow);
    m_position -= kDistanceWindow;
    m_inputEnd -= kDistanceWindow;
    m_blockStart -= kDistanceWindow;
    const auto slide = [](int32_t& position) { position = std::max(position, 0) - kDistanceWindow; };
    std::ranges::for_each(m_heads, slide);
    std::ranges::for_each(m_chains, slide);
}

// Returns the position before this one that has the same hash.
inline int32_t CKelDeflateState::Insert(int32_t position) {
    const uint8_t* bytes = m_window + position;
    int32_t& head = m_heads[(bytes[0] << 10 ^ bytes[1] << 5 ^ bytes[2]) & (kHashSize - 1)];
    const int32_t earlier = head;
    m_chains[position & kChainMask] = earlier;
    head = position;
    return earlier;
}

// Enters the current position. A result no longer than `lengthToBeat` means that there is nothing better.
inline CKelDeflateState::Match CKelDeflateState::MatchHere(int32_t lengthToBeat) {
    const int32_t ahead = m_inputEnd - m_position;
    if (ahead < kMinMatch)
        return {kNoMatch, 0};
    const int32_t candidate = Insert(m_position);
    if (m_position - candidate > kMaxDistance || lengthToBeat >= std::min(kMaxLazyLength, ahead))
        return {kNoMatch, 0};
    const Match match = SearchChain(candidate, lengthToBeat);
    return match.length == kMinMatch && match.distance > kMaxShortestMatchDistance ? Match{kNoMatch, 0} : match;
}

CKelDeflateState::Match CKelDeflateState::SearchChain(int32_t candidate, int32_t lengthToBeat) {
    const uint8_t* const here = m_window + m_position;
    const int32_t limit = std::min(kMaxMatch, m_inputEnd - m_position);
    const int32_t oldest = m_position - kMaxDistance;
    m_output.Check(m_position + limit <= kWindowSize, "insufficient lookahead");

    Match best = {lengthToBeat, 0};
    int32_t tries = lengthToBeat >= kGoodLength ? kMaxChain / 4 : kMaxChain;
    // Most candidates fail at the two bytes that would make them the best so far.
    const uint8_t* tails = m_window + best.length - 1;
    uint16_t tail = Load<uint16_t>(tails + m_position);
    do {
        if (Load<uint16_t>(tails + candidate) == tail) [[unlikely]] {
            m_output.Check(candidate < m_position, "no future");
            const int32_t length = CommonLength(here, m_window + candidate, limit);
            if (length > best.length) {
                best = {length, m_position - candidate};
                if (length == limit)
                    break;
                tails = m_window + length - 1;
                tail = Load<uint16_t>(tails + m_position);
            }
        }
        candidate = m_chains[candidate & kChainMask];
    } while (candidate >= oldest && --tries != 0);
    m_output.Check(m_position + best.length <= m_inputEnd, "wild scan");
    return best;
}

// Enters the positions between the current one and `position`.
inline void CKelDeflateState::SkipTo(int32_t position) {
    const int32_t hashable = std::min(position, m_inputEnd - kMinMatch + 1);
    for (int32_t between = m_position + 1; between < hashable; ++between)
        Insert(between);
    m_position = position;
}

void CKelDeflateState::SendBlock(bool last) {
    const uint8_t* input = m_blockStart >= 0 ? m_window + m_blockStart : nullptr;
    m_blockStart += m_block.GetInputSize();
    m_block.Send(input, last);
}
