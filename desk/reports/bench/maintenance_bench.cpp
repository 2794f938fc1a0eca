// The archive and the restore of a year of finished visits, run by turns in
// one process on the same rows, on each engine: the archive's time over the
// restore's (x_restore).

#include "desk/records/archive_records.h"

#include "db/create_database.h"
#include "desk/testing/bench_kit.h"
#include "desk/testing/scratch_database.h"

#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using desk::records::MoveKind;

const QDate First(2026, 1, 1);
const QDate Last(2026, 12, 31);
constexpr int YearDays = 365;

// A year of finished visits, as many each day, after two years of as many
// again a year, on a database of its own.
struct Year {
    QTemporaryDir dir;
    std::unique_ptr<desk::testing::ScratchDatabase> database;
    db::Connection c;

    Year(db::Engine engine, qint64 visits, qint64 before)
    {
        database = desk::testing::ScratchDatabase::Make(engine, dir.filePath(QStringLiteral("m.db")));
        if (!database)
            return;
        c.Open(db::FormatInitString(database->Link()), db::OpenMode::Create);
        schema::CreateTables(c);
        db::Transaction t(c);
        const qint64 perDay = std::max<qint64>(visits / YearDays, 1);
        const int oldDays = int(std::max<qint64>(before / perDay, 0));
        // Visitor by visitor, as a file loaded from elsewhere: the rows of
        // a day lie all over the table.
        const QString dayOf = engine == db::Engine::SQLite ? QStringLiteral("date(?, '+' || v || ' days')")
                                                           : QStringLiteral("CAST(? AS date) + v");
        for (qint64 r = 0; r < perDay; ++r)
            c.Execute(QStringLiteral("WITH RECURSIVE n(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM n WHERE v < ?) "
                                     "INSERT INTO RegistrationOut (ID, Badge, Dept, DateIn, TimeIn, Cat, KeyedBy, "
                                     "DateOut, TimeOut, Purpose, Person, CarNo, KeyedOutBy, CompanyName, ContactNo) "
                                     "SELECT '7' || (10000000 + (v * 7919 + ?) % 1000000), 'V' || (v % 300), "
                                     "'D' || (v % 20), %1, '08:00:00', 'VISITOR', 'ADMIN', %1, '17:00:00', "
                                     "'Meeting', 'Host', 'WXY 1', 'GUARD', 'Acme Sdn Bhd', '0123456789' FROM n")
                          .arg(dayOf),
                      {qint64(oldDays + YearDays - 1), r * 104729 % 1000000, First.addDays(-oldDays),
                       First.addDays(-oldDays)});
        t.Commit();
        c.Execute(QStringLiteral("ANALYZE"));
    }
    qint64 Move(MoveKind kind) { return desk::records::MoveRange(c, kind, First, Last, QStringLiteral("1")); }
};

// Each iteration archives the year and restores it, each timed by the wall
// clock (the server's work and the engine's file reads are part of either);
// the benchmark's time is the archive's or the restore's. On SQLite the
// statements of one archive and one restore, recorded, run by turns with
// them through the bare library (x_bare).
void ArchiveAndRestore(benchmark::State &state, db::Engine engine, bool archive)
{
    Year year(engine, state.range(0), 2 * state.range(0));
    if (!year.database) {
        state.SkipWithError("no PostgreSQL cluster runs (platform/db/testing/pg_cluster.sh starts one)");
        return;
    }
    const auto timed = [](const std::function<void()> &work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return double(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    };
    qint64 moved = 0;
    const auto ours = [&] {
        return std::pair{timed([&] { moved = year.Move(MoveKind::ArchiveVisits); }),
                         timed([&] { benchmark::DoNotOptimize(year.Move(MoveKind::RestoreVisits)); })};
    };
    sqlite3 *raw = nullptr;
    std::unique_ptr<desk::testing::RecordedBare> bareArchive, bareRestore;
    if (engine == db::Engine::SQLite) {
        desk::testing::Check(sqlite3_open(QFile::encodeName(year.dir.filePath(QStringLiteral("m.db"))), &raw), raw);
        bareArchive = std::make_unique<desk::testing::RecordedBare>(raw, [&] { year.Move(MoveKind::ArchiveVisits); });
        bareRestore = std::make_unique<desk::testing::RecordedBare>(raw, [&] { year.Move(MoveKind::RestoreVisits); });
    }
    std::vector<double> archives, restores, bareArchives, bareRestores;
    int turn = 0;
    for (auto _ : state) {
        const auto bare = [&] {
            if (!raw)
                return;
            bareArchives.push_back(timed([&] { bareArchive->Run(); }));
            bareRestores.push_back(timed([&] { bareRestore->Run(); }));
        };
        if (turn++ % 2)
            bare();
        const auto [a, r] = ours();
        if (turn % 2)
            bare();
        archives.push_back(a);
        restores.push_back(r);
        state.SetIterationTime((archive ? archives : restores).back() / 1e9);
    }
    sqlite3_close(raw);
    if (moved != state.range(0) / YearDays * YearDays)
        state.SkipWithError("the archive did not move the year's rows");
    const double a = desk::testing::Median(archives), r = desk::testing::Median(restores);
    if (archive)
        state.counters["x_restore"] = a / r;
    desk::testing::ReportRatio(state, "x_bare", archive ? a : r,
                               desk::testing::Median(archive ? bareArchives : bareRestores));
}

void Register(const char *name, bool archive)
{
    for (const auto &[engine, suffix] : {std::pair{db::Engine::SQLite, ""}, {db::Engine::PostgreSQL, "/pg"}})
        benchmark::RegisterBenchmark(
            (std::string(name) + suffix).c_str(),
            [engine = engine, archive](benchmark::State &s) { ArchiveAndRestore(s, engine, archive); })
            ->Arg(desk::testing::SmokeRun() ? 3650 : 200000)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(desk::testing::SmokeRun() ? 1 : 3);
}

} // namespace

int main(int argc, char **argv)
{
    Register("ArchiveRange", true);
    Register("RestoreRange", false);
    return desk::testing::RunBenchmarks(argc, argv);
}
