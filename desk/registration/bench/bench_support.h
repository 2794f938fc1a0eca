#pragma once

// What the benches on the registration desk's large SQLite file share: its
// place, its visitors' numbers, the file held open as the desk holds it, the
// bare index probe every statement is measured against and the ratio to it.

#include <QString>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <functional>

namespace db {
class Connection;
}

namespace registration_bench {

// As registration_bench lays the file out.
constexpr int Visitors = 1'000'000;

QString VisitorId(int i);
// The file: CALVANE_REGISTRATION_BENCH_DB, or the build folder's.
QString BenchFile();
void BindText(sqlite3_stmt *s, int column, const QString &text);

// The program's Qt application (widgets, offscreen unless QT_QPA_PLATFORM
// says otherwise), the session's connection on the file (as
// the desk holds it) and a bare SQLite handle beside it. whenMissing runs
// when there is no file yet; prepare runs on the connection before the bare
// handle opens.
class OpenBenchFile {
public:
    OpenBenchFile(const char *program, const std::function<void(const QString &path)> &whenMissing,
                  const std::function<void(db::Connection &)> &prepare = {});
    ~OpenBenchFile();
    OpenBenchFile(const OpenBenchFile &) = delete;
    OpenBenchFile &operator=(const OpenBenchFile &) = delete;

    sqlite3 *raw = nullptr;
};

// Runs body at each iteration of state; returns the time of one run in
// nanoseconds by the thread's CPU clock (the library's CPU column), for the
// ratios a benchmark prints: on a shared machine the wall clock also counts
// the other programs' turns. Only for loops that never pause the timing.
template <class Body>
double TimedLoop(benchmark::State &state, Body body)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (auto _ : state)
        body();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    const double took = double(end.tv_sec - start.tv_sec) * 1e9 + double(end.tv_nsec - start.tv_nsec);
    return took / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The bare probe's time of one run (ns) in its latest repetition of this
// run; 0 until it has run.
inline double BareProbeNs = 0;

// Prints "x_bare", the run's time over the bare probe's, when the probe ran
// earlier in the same run (it is declared first, so it does unless the
// filter left it out).
void ReportRatioToBare(benchmark::State &state, double ns);

// A visitor's name read by its key through the bare library: what a lookup
// costs at the least. visitor picks the number of each read. Sets
// BareProbeNs.
template <class Pick>
void ProbeMasterById(benchmark::State &state, sqlite3 *raw, Pick visitor)
{
    sqlite3_stmt *probe = nullptr;
    sqlite3_prepare_v2(raw, "SELECT Name FROM Master WHERE Id = ?", -1, &probe, nullptr);
    BareProbeNs = TimedLoop(state, [&] {
        BindText(probe, 1, visitor());
        benchmark::DoNotOptimize(sqlite3_step(probe));
        sqlite3_reset(probe);
    });
    sqlite3_finalize(probe);
}

} // namespace registration_bench
