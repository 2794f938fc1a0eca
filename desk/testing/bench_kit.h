#pragma once

// What the desk's benchmarks share: the bare SQLite statements they are
// measured against, the loops that time them, the ratios they print and the
// program around them. Header-only, so that every bench folder takes it by
// its include alone.

#include <QApplication>
#include <QString>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "db/schema_ddl.h"
#include "platform/db/dialect.h"

namespace desk::testing {

// Throws the library's message for a failing result code.
inline void Check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

inline void BindText(sqlite3_stmt *s, int column, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_bind_text(s, column, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// A prepared statement of the bare library.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql) : db_(db)
    {
        Check(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt_, nullptr), db);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &Bind(int i, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        Check(sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT), db_);
        return *this;
    }
    Statement &Bind(int i, qint64 value)
    {
        Check(sqlite3_bind_int64(stmt_, i, value), db_);
        return *this;
    }
    Statement &BindNull(int i)
    {
        Check(sqlite3_bind_null(stmt_, i), db_);
        return *this;
    }
    void Run()
    {
        Check(sqlite3_step(stmt_), db_);
        sqlite3_reset(stmt_);
    }
    // Steps through every row, reading every column as text; the rows read.
    int ReadAll()
    {
        int rows = 0;
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt_); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt_, c));
            ++rows;
        }
        sqlite3_reset(stmt_);
        return rows;
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// The desk's tables, made through the bare library.
inline void CreateTables(sqlite3 *db)
{
    for (const QString &create : schema::CreateStatements(db::Dialect::Of(db::Engine::SQLite)))
        Check(sqlite3_exec(db, create.toUtf8().constData(), nullptr, nullptr, nullptr), db);
}

// The thread's CPU time in nanoseconds: on a shared machine the wall clock
// also counts the other programs' turns.
inline double ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Runs body at each iteration of state; returns the time of one run in
// nanoseconds by the thread's CPU clock (the library's CPU column). Only for
// loops that never pause the timing.
template <class Body>
double TimedLoop(benchmark::State &state, Body body)
{
    const double start = ThreadCpuNs();
    for (auto _ : state)
        body();
    return (ThreadCpuNs() - start) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// Prints counter, the run's time ns over baselineNs (no counter while the
// baseline is 0).
inline void ReportRatio(benchmark::State &state, const char *counter, double ns, double baselineNs)
{
    if (baselineNs > 0)
        state.counters[counter] = ns / baselineNs;
}

// A bare side of a measurement: the counter its ratio is printed as and
// what it runs at a turn.
struct Baseline {
    const char *counter;
    std::function<void(int turn)> run;
};

inline double Median(std::vector<double> &v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The measured action and its bare sides in turn within each iteration, on
// the same data (each is given the iteration's number) and each timed by
// the thread's CPU clock, so that a slow spell of the machine falls on both;
// the order flips every iteration, so that neither always finds the pages
// the other read. The benchmark's time is the measured action's (register
// it with UseManualTime) and each baseline's counter the ratio of the
// medians, which one slow run does not move. Returns the measured action's
// median (ns).
inline double Interleave(benchmark::State &state, const std::function<void(int turn)> &measured,
                         std::initializer_list<Baseline> baselines)
{
    std::vector<double> ours;
    std::vector<std::vector<double>> bare(baselines.size());
    int turn = 0;
    for (auto _ : state) {
        const auto timed = [&](const std::function<void(int)> &run) {
            const double start = ThreadCpuNs();
            run(turn);
            return ThreadCpuNs() - start;
        };
        const bool oursFirst = turn % 2 == 1;
        if (oursFirst)
            ours.push_back(timed(measured));
        size_t i = 0;
        for (const Baseline &b : baselines)
            bare[i++].push_back(timed(b.run));
        if (!oursFirst)
            ours.push_back(timed(measured));
        state.SetIterationTime(ours.back() / 1e9);
        ++turn;
    }
    const double median = Median(ours);
    size_t i = 0;
    for (const Baseline &b : baselines)
        ReportRatio(state, b.counter, median, Median(bare[i++]));
    return median;
}

// The benchmarks run with a widget application, offscreen unless
// QT_QPA_PLATFORM says otherwise.
inline int RunBenchmarks(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace desk::testing
