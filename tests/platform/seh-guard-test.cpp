// The structured-exception guard, against real faults.
#include "platform/seh-guard.h"

#include <stdexcept>
#include <vector>

#include "tests/support/test.h"

namespace {

std::vector<unsigned> g_seen;

template <int kVerdict>
int Record(unsigned code, EXCEPTION_POINTERS*) {
    g_seen.push_back(code);
    return kVerdict;
}

constexpr SehFilter kHandle = Record<EXCEPTION_EXECUTE_HANDLER>;
constexpr SehFilter kDecline = Record<EXCEPTION_CONTINUE_SEARCH>;

void WriteThroughNull() {
    int* volatile nowhere = nullptr;
    *nowhere = 1;
}

void* ChainHead() {
    return reinterpret_cast<NT_TIB*>(NtCurrentTeb())->ExceptionList;
}

}  // namespace

TEST_CASE("a real fault reaches the filter with its code, and a handled one ends the body") {
    const struct {
        void (*fault)();
        unsigned code;
    } cases[] = {
        {WriteThroughNull, EXCEPTION_ACCESS_VIOLATION},
        {[] { asm volatile("xorl %%ecx, %%ecx; divl %%ecx"
                           :
                           :
                           : "eax", "ecx", "edx"); }, EXCEPTION_INT_DIVIDE_BY_ZERO},
        {[] { asm volatile("ud2"); }, EXCEPTION_ILLEGAL_INSTRUCTION},
    };
    void* const head = ChainHead();
    for (const auto& c : cases) {
        g_seen.clear();
        CHECK_FALSE(RunGuarded(kHandle, c.fault));
        CHECK(g_seen == std::vector{c.code});
        CHECK(ChainHead() == head);
    }
}

TEST_CASE("a declined fault passes to the outer guard, and the unwinding calls no filter again") {
    g_seen.clear();
    bool wentOn = false;
    CHECK_FALSE(RunGuarded(kHandle, [&] {
        RunGuarded(kDecline, [] { WriteThroughNull(); });
        wentOn = true;
    }));
    CHECK_FALSE(wentOn);
    CHECK(g_seen.size() == 2);
}

TEST_CASE("a C++ exception passes the filter unseen and leaves the chain as it was") {
    g_seen.clear();
    void* const head = ChainHead();
    CHECK_THROWS_AS(RunGuarded(kHandle, [] { throw std::runtime_error("thrown"); }), std::runtime_error);
    CHECK(ChainHead() == head);
    CHECK(RunGuarded(kHandle, [] {}));
    CHECK(g_seen.empty());
}
