// Runs the registered measurements and prints one line for each.
#include "bench/bench.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr double kMiB = 1024 * 1024;

std::map<std::string, void (*)()>& Benches() {
    static std::map<std::string, void (*)()> benches;
    return benches;
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

double Milliseconds(const BenchWork& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Wine under an emulator has no trustworthy process counters, so the address space is walked instead.
size_t CommittedPrivateBytes() {
    size_t total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof(region)); at += region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
    }
    return total;
}

struct MemoryWatch {
    std::atomic<bool> done = false;
    size_t peak = 0;
};

DWORD WINAPI WatchMemory(void* parameter) {
    auto& watch = *static_cast<MemoryWatch*>(parameter);
    do {
        watch.peak = std::max(watch.peak, CommittedPrivateBytes());
        Sleep(1);
    } while (!watch.done);
    return 0;
}

}  // namespace

Bench::Bench(const char* name, void (*run)()) {
    Benches()[name] = run;
}

void ReportTimes(const char* title, const BenchWork& ours, const BenchWork& yardstick, double target, int rounds) {
    double ourBest = INFINITY;
    double yardstickBest = INFINITY;
    for (int round = 0; round < rounds; ++round) {
        ourBest = std::min(ourBest, Milliseconds(ours));
        yardstickBest = std::min(yardstickBest, Milliseconds(yardstick));
    }
    ReportRatio(title, ourBest, yardstickBest, "ms", target);
}

void ReportRatio(const char* title, double ours, double yardstick, const char* unit, double target) {
    const double ratio = ours / yardstick;
    printf("%-62s %9.1f %-3s  yardstick %9.1f %-3s  ratio %6.3f  target %5.2f  %s\n", title, ours, unit, yardstick,
           unit, ratio, target, Verdict(ratio <= target));
}

void ReportAddedMemory(const char* title, const BenchWork& work, double limitMiB) {
    MemoryWatch watch;
    const HANDLE watcher = CreateThread(nullptr, 0, WatchMemory, &watch, CREATE_SUSPENDED, nullptr);
    BenchRequire(watcher != nullptr, "starting the memory watcher");
    const size_t before = watch.peak = CommittedPrivateBytes();
    ResumeThread(watcher);
    work();
    watch.done = true;
    WaitForSingleObject(watcher, INFINITE);
    CloseHandle(watcher);
    const double added = (watch.peak - before) / kMiB;
    printf("%-62s %9.2f MiB of added memory, target under %.0f MiB  %s\n", title, added, limitMiB,
           Verdict(added < limitMiB));
}

void BenchRequire(bool condition, const char* what) {
    if (condition)
        return;
    printf("failed: %s\n", what);
    exit(1);
}

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    bool matched = false;
    for (const auto& [name, run] : Benches()) {
        if (argc < 2 || name.find(argv[1]) != std::string::npos) {
            matched = true;
            run();
        }
    }
    BenchRequire(matched, "no benchmark matches the filter");
}
