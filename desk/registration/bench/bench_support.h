#pragma once

// What the benches on the registration desk's large SQLite file share: its
// place, its visitors' numbers, the file held open as the desk holds it and
// the bare statements the desk's are measured against; the rest is the
// desk's bench kit.

#include <QString>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>

#include "desk/testing/bench_kit.h"

namespace db {
class Connection;
}

namespace registration_bench {

// As registration_bench lays the file out.
constexpr int Visitors = 1'000'000;

using desk::testing::BindText;
using desk::testing::Interleave;
using desk::testing::TimedLoop;

QString VisitorId(int i);
// The file: CALVANE_REGISTRATION_BENCH_DB, or the build folder's.
QString BenchFile();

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

// A visitor's name read by its key through the bare library: what a lookup
// costs at the least. visitor picks the number of each read.
template <class Pick>
void ProbeMasterById(benchmark::State &state, sqlite3 *raw, Pick visitor)
{
    desk::testing::Statement probe(raw, QStringLiteral("SELECT Name FROM Master WHERE Id = ?"));
    TimedLoop(state, [&] { benchmark::DoNotOptimize(probe.Bind(1, visitor()).ReadAll()); });
}

} // namespace registration_bench
