// The migration over a million finished visits, against the bare UPDATE ...
// FROM statements it is made of, on one SQLite file.

#include "migrate/migration.h"

#include "db/create_database.h"

#include "platform/db/connection.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Visitors = 100000;
constexpr int VisitsEach = 10;

// Leaves the check-out user, company and contact columns of each visit unset, which is the work
// the benchmarks then measure.
void Fill(db::Connection &c)
{
    schema::CreateTables(c);
    // One transaction around all the inserts; otherwise SQLite would commit each row on its own
    // and filling would take far longer.
    c.BeginTrans();
    for (int v = 0; v < Visitors; ++v) {
        // Pads the number to eight digits, so visitor 42 becomes ID00000042.
        const QString id = QStringLiteral("ID%1").arg(v, 8, 10, QChar(u'0'));
        c.Execute(QStringLiteral("INSERT INTO Master (Id, Name, Company, contact) VALUES (?, 'n', 'Co', '01')"), {id});
        for (int i = 0; i < VisitsEach; ++i)
            c.Execute(QStringLiteral("INSERT INTO RegistrationOut (ID, DateIn, TimeIn, DateOut, TimeOut, KeyedBy) "
                                     "VALUES (?, '2026-01-02', '08:00:00', '2026-01-02', '09:00:00', 'U')"),
                      {id});
    }
    c.CommitTrans();
}

// Undoes a run's result, so that each iteration starts from the same unfilled rows. It runs with
// the timer paused.
void clear(db::Connection &c)
{
    c.Execute(QStringLiteral("UPDATE RegistrationOut SET KeyedOutBy = NULL, CompanyName = NULL, ContactNo = NULL"));
}

void BM_Migrate(benchmark::State &state)
{
    // Declared before the connection and so destroyed after it: the file is closed before its
    // directory is removed.
    QTemporaryDir dir;
    db::Connection c;
    c.Open(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("m.db")), db::OpenMode::Create);
    Fill(c);
    for (auto _ : state) {
        state.PauseTiming();
        clear(c);
        state.ResumeTiming();
        benchmark::DoNotOptimize(migrate::Migrate(c));
    }
}
// The count is fixed at three, since the library would otherwise choose its own for such long
// runs.
BENCHMARK(BM_Migrate)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same work as two bare statements over the whole table.
void BM_BareUpdate(benchmark::State &state)
{
    QTemporaryDir dir;
    db::Connection c;
    c.Open(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("m.db")), db::OpenMode::Create);
    Fill(c);
    for (auto _ : state) {
        state.PauseTiming();
        clear(c);
        state.ResumeTiming();
        // Fill puts no rows in ARCHREG, so nearly all the time goes to the first table. Both %1
        // places take the table name.
        for (const char *table : {"RegistrationOut", "ARCHREG"})
            c.Execute(QStringLiteral("UPDATE %1 SET KeyedOutBy = KeyedBy, CompanyName = COALESCE(m.Company, ''), "
                                     "ContactNo = COALESCE(m.contact, '') FROM Master m WHERE m.Id = %1.Id")
                          .arg(QLatin1String(table)));
    }
}
BENCHMARK(BM_BareUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
