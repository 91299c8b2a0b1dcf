// Mutates each target's seeds, and stops at the first crash, hang or fatal assertion with the input that caused it.
// usage: tw-sweep [rounds [seed [target]]]
#include "tests/sweep/sweep.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <random>

#include "platform/seh-guard.h"
#include "portable/trace/kel-assert.h"

namespace {

constexpr unsigned kDefaultRounds = 5000;
constexpr size_t kLongestInput = 20000;
constexpr DWORD kHangMilliseconds = 60000;

const std::string kAwkwardWords[] = {
    "0",
    "-1",
    "65536",
    "2147483647",
    "2147483648",
    "4294967295",
    "4294967296",
    "9223372036854775807",
    "18446744073709551616",
    "7fffffff",
    "ffffffffffffffff",
    "\xff\xff\xff\x7f",
    "\xff\xff\xff\xff",
    "\r",
    "\n",
    "\r\n",
    "\"",
    "\\",
    "%s%n",
    std::string(1, '\0'),
};

std::string g_input;
std::atomic<unsigned> g_inputsFed;

std::vector<const SweepTarget*>& Targets() {
    static std::vector<const SweepTarget*> targets;
    return targets;
}

[[noreturn]] void Stop(const char* finding) {
    printf("FAILED: %s\ninput: \"", finding);
    for (const unsigned char byte : g_input)
        printf(byte < ' ' || byte > '~' || byte == '"' || byte == '\\' ? "\\%03o" : "%c", byte);
    puts("\"");
    TerminateProcess(GetCurrentProcess(), 1);
    abort();
}

int StopAtFault(unsigned code, EXCEPTION_POINTERS* pointers) {
    printf("exception %08X at %p\n", code, pointers->ExceptionRecord->ExceptionAddress);
    Stop("a crash");
}

int StopAtFatalAssertion(const char* file, int32_t line, int32_t, const wchar_t*, bool fatal) {
    if (!fatal)
        return 1;
    printf("%s:%d\n", file, line);
    Stop("a fatal assertion");
}

DWORD WINAPI StopAtHang(void*) {
    for (;;) {
        const unsigned before = g_inputsFed;
        Sleep(kHangMilliseconds);
        if (g_inputsFed == before)
            Stop("a hang");
    }
}

class Mutator {
public:
    Mutator(const SweepTarget& target, unsigned seed) : m_target(target), m_random(seed) {}

    std::string Next() {
        std::string input = Pick(m_target.seeds);
        for (size_t edits = 1 + Below(1 + Below(8)); edits > 0; --edits)
            Edit(input);
        return input.substr(0, kLongestInput);
    }

private:
    enum class Kind { SetByte, Erase, Cut, InsertWord, OverwriteWithWord, Repeat, Splice, Count };

    size_t Below(size_t limit) { return m_random() % limit; }

    const std::string& Pick(const auto& texts) { return texts[Below(std::size(texts))]; }

    const std::string& Word() { return Below(2) ? Pick(m_target.words) : Pick(kAwkwardWords); }

    void Edit(std::string& input) {
        const size_t at = Below(input.size() + 1);
        const size_t length = 1 + Below(8);
        switch (static_cast<Kind>(Below(static_cast<size_t>(Kind::Count)))) {
        case Kind::SetByte:
            input.replace(at, 1, 1, static_cast<char>(m_random()));
            break;
        case Kind::Erase:
            input.erase(at, length);
            break;
        case Kind::Cut:
            input.resize(at);
            break;
        case Kind::InsertWord:
            input.insert(at, Word());
            break;
        case Kind::OverwriteWithWord:
            input.replace(at, length, Word());
            break;
        case Kind::Repeat:
            input.insert(at, Repeated(input.substr(at, length), size_t{1} << Below(12)));
            break;
        default:
            const std::string& other = Pick(m_target.seeds);
            input.insert(at, other, Below(other.size() + 1), Below(other.size() + 1));
        }
    }

    static std::string Repeated(const std::string& piece, size_t times) {
        std::string text;
        while (times-- > 0)
            text += piece;
        return text;
    }

    const SweepTarget& m_target;
    std::mt19937 m_random;
};

bool Feed(const SweepTarget& target, const std::string& input) {
    g_input = input;
    bool accepted = false;
    RunGuarded(StopAtFault, [&] { accepted = target.feed(g_input); });
    ++g_inputsFed;
    return accepted;
}

void Sweep(const SweepTarget& target, unsigned rounds, unsigned seed) {
    printf("%-20s", target.name);
    for (const std::string& input : target.seeds)
        SweepRequire(Feed(target, input), "a seed was refused");
    Mutator mutator(target, seed);
    unsigned accepted = 0;
    for (unsigned round = 0; round < rounds; ++round)
        accepted += Feed(target, mutator.Next());
    printf("%u inputs: %u accepted, %u refused\n", rounds, accepted, rounds - accepted);
}

// A sweep whose traps are not armed would pass whatever the code does.
void RequireTraps() {
    std::vector<char> block(5);
    volatile char* volatile bytes = block.data();
    SweepRequire(!RunGuarded(HandleEveryException, [&] { bytes[block.size()] = 0; }), "an overrun did not fault");
    volatile int largest = INT_MAX;
    SweepRequire(!RunGuarded(HandleEveryException, [&] { largest = largest + 1; }), "an overflow did not trap");
}

}  // namespace

SweepTarget::SweepTarget(const char* name, std::vector<std::string> seeds, std::vector<std::string> words, Feed feed)
    : name(name), seeds(std::move(seeds)), words(std::move(words)), feed(feed) {
    Targets().push_back(this);
}

void SweepRequire(bool condition, const char* what) {
    if (!condition)
        Stop(what);
}

int main(int argc, char** argv) {
    const unsigned rounds = argc > 1 ? std::stoul(argv[1]) : kDefaultRounds;
    const unsigned seed = argc > 2 ? std::stoul(argv[2]) : 1;
    setvbuf(stdout, nullptr, _IONBF, 0);
    KelSetAssertHook(StopAtFatalAssertion);
    RequireTraps();
    SweepRequire(CreateThread(nullptr, 0, StopAtHang, nullptr, 0, nullptr), "the watchdog did not start");
    for (const SweepTarget* target : Targets()) {
        if (argc < 4 || std::string(argv[3]) == target->name)
            Sweep(*target, rounds, seed);
    }
    SweepRequire(g_inputsFed > 0, "no target has that name");
}
