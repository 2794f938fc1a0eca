#pragma once

// What the gate's benches share: the bare SQLite statements they measure
// against, the ratio to them, the one database of a run and the program
// around the benchmarks.

#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>

namespace gate_bench {

// Throws the library's message for a failing result code.
void Check(int rc, sqlite3 *db);

// A prepared statement of the bare library.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &Bind(int i, const QString &text);
    Statement &Bind(int i, qint64 value);
    Statement &BindNull(int i);
    void Run();
    // Steps through every row, reading every column as text; the rows read.
    int ReadAll();

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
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

// Prints counter, the run's time ns over baselineNs, a baseline measured
// earlier in the same run (0 until it has run: no counter then).
inline void ReportRatio(benchmark::State &state, const char *counter, double ns, double baselineNs)
{
    if (baselineNs > 0)
        state.counters[counter] = ns / baselineNs;
}

// The desk's tables, made through the bare library.
void CreateTables(sqlite3 *db);

// One database for the whole run, open both through the desk's connection
// and through the bare library. The variable envVar names a file to keep it
// in between runs, filled when it does not exist yet; without it the file
// (fileName) lives in dir for the run.
struct BenchDatabase {
    BenchDatabase(const char *envVar, const QString &fileName, void (*fill)(sqlite3 *db));
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;

    QTemporaryDir dir;
    QString path;
    sqlite3 *bare = nullptr;
};

// The benchmarks run with a widget application, offscreen unless
// QT_QPA_PLATFORM says otherwise.
int RunBenchmarks(int argc, char **argv);

} // namespace gate_bench
