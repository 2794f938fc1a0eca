// The reference tabs' statements on the registration desk's large SQLite
// file (1 M visitors, 10 M finished visits, 10 k black-list entries in
// force), against a bare prepared index probe of the same file: the
// Black-Listed tab's On, its identity lookup, its save and its searches, and
// the delete checks of the badge and department tabs. The file is the one
// registration_bench makes on its first run; this program brings it to the
// current indexes (as calvane-db upgrade does) before it measures.

#include "bench_support.h"

#include "registration/badge_records.h"
#include "registration/black_list_records.h"
#include "registration/department_records.h"

#include "common/session.h"
#include "db/connection.h"
#include "db/create_database.h"
#include "db/recordset.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using namespace desk::registration;
using namespace registration_bench;

constexpr int ListedEvery = 100; // visitor i * 100 + 7 is listed

struct Bench {
    OpenBenchFile file{"reference_tabs_bench",
                       [](const QString &path) {
                           fprintf(stderr, "%s is missing: run registration_bench once to make it\n", qPrintable(path));
                           std::exit(1);
                       },
                       [](db::Connection &connection) { schema::UpgradeDatabase(connection); }};

    QString AnyVisitor() { return VisitorId(int(pick(random) % Visitors)); }
    QString ListedVisitor() { return VisitorId(int(pick(random) % (Visitors / ListedEvery)) * ListedEvery + 7); }
    // A visitor with no entry in force.
    QString UnlistedVisitor() { return VisitorId(int(pick(random) % (Visitors / ListedEvery)) * ListedEvery + 8); }

    std::mt19937 random{7};
    std::uniform_int_distribution<long> pick{0, Visitors - 1};
};

Bench &bench()
{
    static Bench b;
    return b;
}

void BareIndexProbe(benchmark::State &state)
{
    Bench &b = bench();
    ProbeMasterById(state, b.file.raw, [&] { return b.AnyVisitor(); });
}
BENCHMARK(BareIndexProbe);

// "On": the entries in force opened for browsing, their numbers listed.
void BlackListOn(benchmark::State &state)
{
    bench();
    for (auto _ : state) {
        db::Recordset rs;
        OpenActiveEntries(rs, desk::DbConnection());
        QStringList ids;
        const int id = rs.FieldIndex(QStringLiteral("Id"));
        for (qint64 row = 0; row < rs.RecordCount(); ++row)
            ids << rs.ValueAt(row, id).toString();
        benchmark::DoNotOptimize(ids.size());
    }
}
BENCHMARK(BlackListOn)->Unit(benchmark::kMillisecond);

// Leaving the identity box of a new entry: the entries in force narrowed by
// the 12-character rule, the visitor read from Master by the same rule.
void BlackListIdentityLookup(benchmark::State &state)
{
    Bench &b = bench();
    db::Recordset entries;
    OpenActiveEntries(entries, desk::DbConnection());
    for (auto _ : state) {
        const QString id = b.AnyVisitor();
        FilterByIdRule(entries, id);
        db::Recordset visitor;
        OpenVisitorRows(visitor, desk::DbConnection(), id, true);
        benchmark::DoNotOptimize(entries.Eof() || visitor.Eof());
    }
}
BENCHMARK(BlackListIdentityLookup)->Unit(benchmark::kMicrosecond);

// The save of a new entry for a known visitor: the entry and the Master row
// in one transaction. The visitor keeps the name and company the file holds,
// so the other benches on the file find it as they made it.
void BlackListSave(benchmark::State &state)
{
    Bench &b = bench();
    db::Connection &c = desk::DbConnection();
    for (auto _ : state) {
        BlackEntry e;
        e.id = b.UnlistedVisitor();
        const int i = e.id.mid(1).toInt();
        e.name = QStringLiteral("Visitor %1").arg(i);
        e.company = QStringLiteral("Company %1").arg(i % 5000);
        e.listed = QDate(2026, 3, 5);
        e.listedAt = QTime(10, 0);
        e.keyedBy = QStringLiteral("ADMIN");
        const BlackSaveOutcome outcome = SaveNewEntry(c, e);
        state.PauseTiming();
        if (outcome != BlackSaveOutcome::Saved) {
            state.SkipWithError("entry refused");
            break;
        }
        c.Execute(QStringLiteral("DELETE FROM BlackListed WHERE Id = ?"), {e.id});
        state.ResumeTiming();
    }
}
BENCHMARK(BlackListSave)->Unit(benchmark::kMillisecond);

// The "I" search over the entries in force.
void BlackListSearchById(benchmark::State &state)
{
    Bench &b = bench();
    db::Recordset entries;
    OpenActiveEntries(entries, desk::DbConnection());
    for (auto _ : state) {
        FilterByIdRule(entries, b.ListedVisitor());
        benchmark::DoNotOptimize(entries.Eof());
    }
}
BENCHMARK(BlackListSearchById)->Unit(benchmark::kMicrosecond);

// The "N" list, made as the search type box is left: every visitor with an
// entry in force, by name; it grows with the black list.
void BlackListNameList(benchmark::State &state)
{
    bench();
    for (auto _ : state) {
        db::Recordset listed;
        OpenListedVisitors(listed, desk::DbConnection(), u'N');
        benchmark::DoNotOptimize(listed.RecordCount());
    }
}
BENCHMARK(BlackListNameList)->Unit(benchmark::kMillisecond);

// Search pressed on an entry of that list: the list narrowed to it, the
// entry in force found and its visitor read. The entries pressed are taken
// from the list itself, whatever names the file holds.
void BlackListSearchByName(benchmark::State &state)
{
    Bench &b = bench();
    db::Recordset listed, entries, visitor;
    const QString column = OpenListedVisitors(listed, desk::DbConnection(), u'N');
    QStringList names;
    const int at = listed.FieldIndex(column);
    for (qint64 row = 0; row < listed.RecordCount(); ++row)
        names << listed.ValueAt(row, at).toString();
    if (names.isEmpty()) {
        state.SkipWithError("the black list is empty");
        return;
    }
    OpenActiveEntries(entries, desk::DbConnection());
    for (auto _ : state) {
        const QString value = names[int(b.pick(b.random) % names.size())];
        listed.SetFilter([&](const db::Recordset::Row &row) { return row[column].toString() == value; });
        const QString id = listed.Field(QStringLiteral("Id")).toString();
        FilterByIdRule(entries, id);
        OpenVisitorRows(visitor, desk::DbConnection(), id, false);
        benchmark::DoNotOptimize(visitor.Eof());
    }
}
BENCHMARK(BlackListSearchByName)->Unit(benchmark::kMicrosecond);

// The delete checks, for a badge and a code nothing holds: every probe runs.
void BadgeDeleteCheck(benchmark::State &state)
{
    bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(BadgeHeld(desk::DbConnection(), QStringLiteral("X001")));
}
BENCHMARK(BadgeDeleteCheck)->Unit(benchmark::kMicrosecond);

void DepartmentDeleteCheck(benchmark::State &state)
{
    bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(DepartmentUsed(desk::DbConnection(), QStringLiteral("ENG")));
}
BENCHMARK(DepartmentDeleteCheck)->Unit(benchmark::kMicrosecond);

} // namespace
