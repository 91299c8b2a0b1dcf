// Matches by following every way through the pattern at once, so that nothing is ever tried twice.
#include "portable/http/proxy/kel-pac-pattern.h"

#include <bitset>

namespace {

constexpr size_t kMaxTextLength = 2083;
constexpr int kMaxElements = 2082;

// Bit n: the elements so far can match the first n bytes of the text.
using Positions = std::bitset<kMaxTextLength + 1>;

// The positions after taking one byte that `accepts`.
template <class Accepts>
Positions Step(const Positions& from, std::string_view text, Accepts accepts) {
    Positions to;
    for (size_t at = 0; at < text.size(); ++at)
        to[at + 1] = from[at] && accepts(text[at]);
    return to;
}

Positions StepAnyRun(Positions positions, std::string_view text) {
    for (size_t at = 0; at < text.size(); ++at)
        positions[at + 1] = positions[at + 1] || positions[at];
    return positions;
}

Positions StepCaretPair(const Positions& from, std::string_view text, char second) {
    if (second == '.') {
        Positions to = Step(from, text, [](char byte) { return byte == '.'; });
        return from[text.size()] ? to.set(text.size()) : to;
    }
    const Positions afterOne = Step(from, text, [](char byte) { return byte != '.'; });
    if (second == '?')
        return afterOne | from;
    return second == '*' ? afterOne : Positions();
}

}  // namespace

bool KelShellExpressionMatches(std::string_view text, std::string_view pattern) {
    if (text.size() > kMaxTextLength)
        return false;
    Positions positions(1);
    int elements = 0;
    for (size_t next = 0; next < pattern.size() && positions.any();) {
        if (++elements > kMaxElements)
            return false;
        const char first = pattern[next++];
        if (first == '*')
            positions = StepAnyRun(positions, text);
        else if (first == '^')
            positions = StepCaretPair(positions, text, next < pattern.size() ? pattern[next++] : '\0');
        else
            positions = Step(positions, text, [first](char byte) { return first == '?' || byte == first; });
    }
    return positions[text.size()];
}
