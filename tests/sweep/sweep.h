// The mutation sweep: whatever outsiders send, the outcome is a result or a clear error.
#pragma once

#include <string>
#include <vector>

#include "portable/text/kel-string.h"

// One reader of outside input. Defining an instance adds it to the sweep.
struct SweepTarget {
    // Returns whether the input was accepted. Every seed must be, so that the mutations start deep in the reader.
    using Feed = bool (*)(const std::string& input);

    // `words` are pieces of the reader's grammar that mutations insert.
    SweepTarget(const char* name, std::vector<std::string> seeds, std::vector<std::string> words, Feed feed);

    const char* name;
    std::vector<std::string> seeds;
    std::vector<std::string> words;
    Feed feed;
};

// The blocks of the sweep's heap that are in use.
size_t SweepLiveBlocks();
// The blocks handed out so far.
size_t SweepAllocations();
// Prints what the live blocks handed out after `serial` hold.
void SweepPrintBlocksSince(size_t serial);

// Ends the sweep with the current input unless `condition` holds.
void SweepRequire(bool condition, const char* what);

inline CKelStringA Bytes(const std::string& input) {
    return CKelStringA(std::string_view(input));
}

// The bytes from 0xD8 on become surrogates and other high units, which a plain widening would never give.
inline CKelString Widen(const std::string& input) {
    CKelString text;
    for (const unsigned char byte : input)
        text += static_cast<wchar_t>(byte < 0xD8 ? byte : byte << 8);
    return text;
}
