#pragma once

// What the browse benchmarks share: one action timed beside its bare
// statements, interleaved in one loop, with the growth of the process's peak
// resident memory; and, at the end, the ratio of each action's time at its
// largest size to its time at its smallest.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <sys/resource.h>

namespace db::bench {

inline double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Milliseconds of each action by its number of rows.
inline std::map<std::string, std::map<long, double>> &Times()
{
    static std::map<std::string, std::map<long, double>> times;
    return times;
}

// Runs bare and then action once an iteration, times both, and reports the
// action's time (manual time), the bare statements' time, their ratio and
// the peak memory the action added. The benchmark takes UseManualTime.
template <class Bare, class Action>
void Interleaved(benchmark::State &state, const std::string &name, Bare bare, Action action)
{
    using Clock = std::chrono::steady_clock;
    const double peakBefore = PeakMegabytes();
    double actionMs = 0, bareMs = 0;
    long n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        bare();
        const auto t1 = Clock::now();
        action();
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.SetIterationTime(a / 1000.0);
        actionMs += a;
        bareMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ++n;
    }
    state.counters["bare_ms"] = bareMs / double(n);
    state.counters["x_bare"] = bareMs > 0 ? actionMs / bareMs : 0;
    state.counters["peak_delta_MB"] = PeakMegabytes() - peakBefore;
    Times()[name][long(state.range(0))] = actionMs / double(n);
}

// Prints, for each action, its times and the ratio of the largest size's
// time to the smallest's.
inline void PrintSizeRatios()
{
    for (const auto &[name, bySize] : Times()) {
        if (bySize.size() < 2)
            continue;
        const auto &[small, smallMs] = *bySize.begin();
        const auto &[large, largeMs] = *bySize.rbegin();
        std::printf("%-28s %8ld rows %9.3f ms   %8ld rows %9.3f ms   ratio %.2f\n", name.c_str(), small, smallMs, large,
                    largeMs, smallMs > 0 ? largeMs / smallMs : 0.0);
    }
}

} // namespace db::bench
