// The flight recorder's ring. Nothing clears it, so the first case must run first.
#include "portable/trace/kel-mini-trace.h"

#include "platform/seh-guard.h"
#include "tests/support/on-another-thread.h"
#include "tests/support/test.h"

namespace {

// The extra unit at the end is a guard: the copy gets the size without it and must leave it alone.
std::wstring Copy(int size = kKelMiniTraceUnits) {
    std::wstring text(size + 1, L'#');
    const int count = KelMiniTraceCopy(text.data(), size);
    REQUIRE(text[size] == L'#');
    return text.substr(0, count);
}

}  // namespace

TEST_CASE("the ring fills from empty and then drops its oldest units") {
    CHECK(Copy() == L"");
    // The ring takes its line from the first format and the arguments; the second format must not
    // show up.
    KelMiniTrace(L"e=%x\n", L"unused %x", 0xAB);
    const std::wstring first = Copy();
    REQUIRE(first.ends_with(L": e=ab\n"));
    // What is left after the five units of "e=ab" and its line end is the length of the prefix.
    const int prefix = first.size() - 5;

    // The width fills the ring to the last unit: the first entry, a prefix of the same length, and
    // "end" padded to the rest.
    KelMiniTrace(L"%*s", L"", kKelMiniTraceUnits - first.size() - prefix, L"end");
    const std::wstring full = Copy();
    CHECK(full.size() == kKelMiniTraceUnits);
    CHECK(full.starts_with(first));
    CHECK(full.ends_with(L" end"));

    KelMiniTrace(L"newest", L"");
    const std::wstring wrapped = Copy(2 * kKelMiniTraceUnits);
    CHECK(wrapped.size() == kKelMiniTraceUnits);
    // The new entry takes its prefix and the six units of "newest", and exactly that many of the
    // oldest units are gone.
    CHECK(wrapped.starts_with(full.substr(prefix + 6)));
    CHECK(wrapped.ends_with(L": newest"));
}

TEST_CASE("a small buffer gets the newest units and is not overrun") {
    KelMiniTrace(L"abcdef", L"");
    // A size below the content gives its last units, not its first.
    CHECK(Copy(4) == L"cdef");
    CHECK(Copy(0) == L"");
}

TEST_CASE("a bad format and an entry too long for the ring are marked") {
    KelMiniTrace(L"lost %q", L"");
    // The mark replaces the whole text of the entry, "lost" included, but the prefix stays.
    CHECK(Copy().ends_with(L": !!!badfmt2\n"));
    KelMiniTrace(L"%020000s", L"", L"");
    const std::wstring text = Copy();
    // The prefix stands near the front, so the long entry has pushed out all older ones and was
    // itself cut at its end, where the mark is.
    CHECK(text.find(L"t=") < 20);
    CHECK(text.ends_with(L"00\n|"));
}

// The fault's frames are abandoned, as a handler of the host would abandon them, and a stack that runs out inside a
// line ends it alike.
TEST_CASE("a line that faults as it is made leaves the ring to the other threads") {
    // The text pointer leads to an address that cannot be read, so the fault comes in the middle
    // of the formatting.
    CHECK_FALSE(RunContained([] { KelMiniTrace(L"%s\n", L"", reinterpret_cast<const wchar_t*>(0x10)); }));
    // If the faulting line still held the ring, a call from another thread could not add its line.
    OnAnotherThread([] { KelMiniTrace(L"after the fault\n", L""); });
    CHECK(Copy().ends_with(L": after the fault\n"));
}

TEST_CASE("scrambling hides a text and undoes itself") {
    std::string text = "password";
    // Works in place on the given length, without a terminator. The same call serves both
    // directions.
    KelMiniTraceScramble(text.data(), text.size());
    CHECK(text != "password");
    KelMiniTraceScramble(text.data(), text.size());
    CHECK(text == "password");
}
