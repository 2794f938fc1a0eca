// Our layer against raw Qt Sql on the same statements, SQLite.
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

#include <benchmark/benchmark.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

namespace {

constexpr int Rows = 100000;
constexpr int Inserts = 10000;
// RawNavigate reads this list by position (1 is Id, 3 is DATEIN, 5 is Paid) and RawOpen copies six
// columns, so a change to the order or number of columns must be made there too.
const QString SelectAll = QStringLiteral("SELECT RowId, Id, Name, DATEIN, timein, Paid FROM Visit");
const QString insert = QStringLiteral("INSERT INTO Scratch (Id, Name, DATEIN, Paid) VALUES (?, ?, ?, ?)");

// One database for the whole run: a 100,000-row table and an insert table.
struct Fixture {
    // Declared first and so destroyed last: conn closes its database before the folder is deleted.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.db"));
    db::Connection conn;
    QSqlDatabase raw;

    Fixture()
    {
        conn.Open(QStringLiteral("Provider=SQLite;Data Source=") + path, db::OpenMode::Create);
        conn.Execute("CREATE TABLE Visit (RowId INTEGER PRIMARY KEY AUTOINCREMENT, Id TEXT COLLATE NOCASE, "
                     "Name TEXT COLLATE NOCASE, DATEIN DATE, timein TIME, Paid INTEGER NOT NULL DEFAULT 0)");
        conn.Execute("CREATE TABLE Scratch (RowId INTEGER PRIMARY KEY AUTOINCREMENT, Id TEXT COLLATE NOCASE, "
                     "Name TEXT COLLATE NOCASE, DATEIN DATE, Paid INTEGER NOT NULL DEFAULT 0)");
        // One transaction over all the inserts; without it SQLite would commit each row on its own
        // and the set-up would take far longer.
        db::Transaction t(conn);
        // Row i = 700 gets Id 880101000700, the date 2024-12-01 (335 days on), the time 09:40 (100
        // minutes after 08:00) and Paid true.
        for (int i = 0; i < Rows; ++i)
            conn.Execute("INSERT INTO Visit (Id, Name, DATEIN, timein, Paid) VALUES (?, ?, ?, ?, ?)",
                         {QString::number(880101000000LL + i), QStringLiteral("Visitor %1").arg(i),
                          QDate(2024, 1, 1).addDays(i % 365), QTime(8, 0).addSecs(60 * (i % 600)), i % 2 == 0});
        t.Commit();
        // A second connection to the same file under its own Qt name, so the raw benchmarks run
        // through none of the layer's code.
        raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_raw"));
        raw.setDatabaseName(path);
        raw.open();
    }
};

Fixture &fixture()
{
    // Built at the first call. Each benchmark calls this before its timed loop, so filling the
    // table is not measured.
    static Fixture f;
    return f;
}

void LayerOpen(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        db::Recordset rs;
        rs.Open(SelectAll, f.conn);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}

void RawOpen(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QSqlQuery q(f.raw);
        // Spares Qt its own cache of the rows; the vector below holds the values instead, so the
        // rows still end up in memory.
        q.setForwardOnly(true);
        q.exec(SelectAll);
        std::vector<QVariant> copy;
        const int columns = 6;
        while (q.next())
            for (int i = 0; i < columns; ++i)
                copy.push_back(q.value(i));
        benchmark::DoNotOptimize(copy.size());
    }
}

void LayerNavigate(benchmark::State &state)
{
    Fixture &f = fixture();
    db::Recordset rs;
    // Opened outside the loop, so that only moving and reading fields is timed.
    rs.Open(SelectAll, f.conn);
    for (auto _ : state) {
        qint64 sum = 0;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            // The lookup by name is part of the measured cost; RawNavigate goes by position.
            sum += rs.Field(QStringLiteral("Id")).ToString().size();
            sum += rs.Field(QStringLiteral("DATEIN")).ToDate().day();
            sum += rs.Field(QStringLiteral("Paid")).ToLong();
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Raw Qt Sql navigates a scrollable query of the same rows.
void RawNavigate(benchmark::State &state)
{
    Fixture &f = fixture();
    QSqlQuery q(f.raw);
    q.exec(SelectAll);
    // One untimed pass makes Qt cache every row, so the timed passes read from memory and not from
    // SQLite.
    while (q.next()) {
    }
    for (auto _ : state) {
        qint64 sum = 0;
        for (bool ok = q.first(); ok; ok = q.next()) {
            sum += q.value(1).toString().size();
            // The raw side parses the date text on each read, to arrive at the same day number as
            // the layer's ToDate.
            sum += QDate::fromString(q.value(3).toString(), Qt::ISODate).day();
            sum += q.value(5).toLongLong();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void LayerInsert(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        db::Transaction t(f.conn);
        for (int i = 0; i < Inserts; ++i)
            f.conn.Execute(insert, {QString::number(i), QStringLiteral("Name"), QDate(2024, 5, 1), true});
        t.Commit();
        // Emptying the table is left out of the time, and each iteration starts with no rows in
        // Scratch.
        state.PauseTiming();
        f.conn.Execute("DELETE FROM Scratch");
        state.ResumeTiming();
    }
}

void RawInsert(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        f.raw.transaction();
        QSqlQuery q(f.raw);
        // Prepared once an iteration and bound again for each row.
        q.prepare(insert);
        for (int i = 0; i < Inserts; ++i) {
            q.bindValue(0, QString::number(i));
            q.bindValue(1, QStringLiteral("Name"));
            q.bindValue(2, QDate(2024, 5, 1).toString(Qt::ISODate));
            q.bindValue(3, 1);
            q.exec();
        }
        // Resets the statement, so that none is active on the connection at the commit.
        q.finish();
        f.raw.commit();
        state.PauseTiming();
        QSqlQuery(f.raw).exec(QStringLiteral("DELETE FROM Scratch"));
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(LayerOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(RawOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(LayerNavigate)->Unit(benchmark::kMillisecond);
BENCHMARK(RawNavigate)->Unit(benchmark::kMillisecond);
BENCHMARK(LayerInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(RawInsert)->Unit(benchmark::kMillisecond);
