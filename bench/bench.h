// The benchmark's frame. Only ratios taken in one run mean anything, so every time is printed beside a yardstick's.
#pragma once

#include <functional>

// Registers a group of measurements under a name that `./dev bench FILTER` can match:
//     const Bench kJson("json", [] { ReportTimes(...); });
struct Bench {
    Bench(const char* name, void (*run)());
};

using BenchWork = std::function<void()>;

// Times both in turn for some rounds and prints the best of each, their ratio and the highest ratio allowed.
void ReportTimes(const char* title, const BenchWork& ours, const BenchWork& yardstick, double target, int rounds = 5);

// The same line for figures that are not times.
void ReportRatio(const char* title, double ours, double yardstick, const char* unit, double target);

// Prints the most committed memory that `work` held at once, beyond what was held before.
void ReportAddedMemory(const char* title, const BenchWork& work, double limitMiB);

// Ends the run as a failure unless `condition` holds: work that went wrong has no speed.
void BenchRequire(bool condition, const char* what);
