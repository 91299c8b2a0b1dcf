// The mutation sweep: whatever outsiders send, the outcome is a result or a clear error.
#pragma once

#include <string>
#include <vector>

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

// Ends the sweep with the current input unless `condition` holds.
void SweepRequire(bool condition, const char* what);
