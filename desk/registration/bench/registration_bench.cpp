// The registration desk on a large SQLite file: each lookup statement, the
// whole lookup, a check-in, a check-out and the search, against a bare
// prepared index probe of the same file.

#include "desk/registration/bench/bench_support.h"

#include "desk/records/visit_save_records.h"
#include "desk/records/visitor_lookup_records.h"
#include "desk/records/visitor_search_records.h"

#include "db/create_database.h"
#include "desk/base/session.h"
#include "desk/common/id_number_update.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QDate>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <random>

namespace {

using namespace desk::records;
using namespace registration_bench;

constexpr int VisitsEach = 10;
constexpr int OnSite = 250;
constexpr int Badges = 300;
const QDate FirstDay(2015, 1, 1);

void Exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", sql, error);
        std::abort();
    }
}

// Runs one prepared insert per row, the row's values bound by fill.
template <class Fill>
void InsertRows(sqlite3 *db, const char *sql, long rows, Fill fill)
{
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &insert, nullptr);
    for (long row = 0; row < rows; ++row) {
        fill(insert, row);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            std::abort();
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// The visitors the file holds: the smoke run of CI makes a hundredth of them
// (its statements run alike).
int MadeVisitors() { return desk::testing::SmokeRun() ? Visitors / 100 : Visitors; }

// The tables through the desk's own schema, the rows straight into SQLite.
void MakeBenchFile(const QString &path)
{
    const int visitors = MadeVisitors();
    fprintf(stderr, "making %s once: %d visitors, %d finished visits...\n", qPrintable(path), visitors,
            visitors * VisitsEach);
    {
        db::Connection connection;
        connection.Open(QStringLiteral("Provider=SQLite;Data Source=") + path + QStringLiteral(".new"),
                        db::OpenMode::Create);
        schema::CreateTables(connection);
        connection.Close();
    }
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path + QStringLiteral(".new")).constData(), &db);
    Exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -1000000; BEGIN");
    InsertRows(db, "INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, ?, ?)", visitors,
               [](sqlite3_stmt *s, long i) {
                   BindText(s, 1, VisitorId(int(i)));
                   BindText(s, 2, QStringLiteral("Visitor %1").arg(i));
                   BindText(s, 3, QStringLiteral("Company %1").arg(i % 5000));
                   BindText(s, 4, QStringLiteral("555-%1").arg(i % 10000));
               });
    InsertRows(db,
               "INSERT INTO RegistrationOut (ID, Badge, Dept, DateIn, TimeIn, Cat, KeyedBy, DateOut, TimeOut, "
               "Purpose, Person, CarNo, KeyedOutBy, CompanyName, ContactNo) "
               "VALUES (?, ?, 'ADM', ?, '09:00:00', 'VISITOR', 'ADMIN', ?, '17:00:00', ?, 'Host', '', 'ADMIN', "
               "'Company', '555')",
               long(visitors) * VisitsEach, [](sqlite3_stmt *s, long row) {
                   const int visitor = int(row / VisitsEach), visit = int(row % VisitsEach);
                   const QString day = FirstDay.addDays(visit * 300 + visitor % 300).toString(Qt::ISODate);
                   BindText(s, 1, VisitorId(visitor));
                   BindText(s, 2, QStringLiteral("V%1").arg(row % Badges, 3, 10, QChar(u'0')));
                   BindText(s, 3, day);
                   BindText(s, 4, day);
                   BindText(s, 5, QStringLiteral("Visit %1").arg(visit));
               });
    InsertRows(db, "INSERT INTO BlackListed (Id, PURGE, dateblk, TIMEBLK) VALUES (?, 'N', '2020-01-01', '08:00:00')",
               visitors / 100, [](sqlite3_stmt *s, long i) { BindText(s, 1, VisitorId(int(i) * 100 + 7)); });
    InsertRows(db, "INSERT INTO Badge (badge_no) VALUES (?)", Badges,
               [](sqlite3_stmt *s, long i) { BindText(s, 1, QStringLiteral("V%1").arg(i, 3, 10, QChar(u'0'))); });
    // Visitors on site wear the first badges; the last ones stay free.
    InsertRows(db,
               "INSERT INTO Registration (Id, Purpose, Person, Carno, cat, Dept, Badge, DATEIN, timein, KeyedBy) "
               "VALUES (?, 'Meeting', 'Host', '', 'VISITOR', 'ADM', ?, '2026-03-05', '09:00:00', 'ADMIN')",
               OnSite, [](sqlite3_stmt *s, long i) {
                   BindText(s, 1, VisitorId(int(i) * 3000 + 11));
                   BindText(s, 2, QStringLiteral("V%1").arg(i, 3, 10, QChar(u'0')));
               });
    Exec(db, "INSERT INTO Department (dept_code) VALUES ('ADM'); "
             "INSERT INTO preVisitorCategory (Visitor_Category, TrainingFlag) VALUES ('VISITOR', 0); COMMIT; ANALYZE");
    sqlite3_close(db);
    std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData());
}

// The file, the session's connection on it (as the desk holds it) and a
// bare SQLite handle beside it.
struct Bench {
    OpenBenchFile file{"registration_bench", MakeBenchFile};

    // A visitor none of the others holds, chosen afresh each time.
    QString AnyVisitor() { return VisitorId(int(pick(random) % MadeVisitors())); }
    QString VisitorOnSite() { return VisitorId(int(pick(random) % OnSite) * 3000 + 11); }
    // A visitor who may be checked in: not one of those on site.
    int VisitorOffSite()
    {
        for (;;) {
            const int i = int(pick(random) % MadeVisitors());
            if (i % 3000 != 11 || i / 3000 >= OnSite)
                return i;
        }
    }

    std::mt19937 random{42};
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

// Each statement of the lookup, by its place in LookupStatements: a
// 12-character number, or a 16-character one for the retries.
void LookupStatement(benchmark::State &state)
{
    Bench &b = bench();
    const bool longForm = state.range(0) >= 5;
    const size_t index = size_t(state.range(0));
    state.SetLabel(
        desk::records::LookupStatements(longForm ? b.AnyVisitor() + "1234" : b.AnyVisitor())[index].name.toStdString());
    for (auto _ : state) {
        const QString id = b.AnyVisitor();
        const Statement s = desk::records::LookupStatements(longForm ? id + "1234" : id)[index].statement;
        db::Recordset rs;
        rs.Open(s.sql, s.params, desk::DbConnection(), db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}
BENCHMARK(LookupStatement)->DenseRange(0, 7);

// The lookup a card read makes, interleaved with its bare side: every
// statement of LookupStatements for the same number, through the bare
// library (x_bare).
void WholeLookup(benchmark::State &state)
{
    Bench &b = bench();
    db::Connection &c = desk::DbConnection();
    const auto number = [&](int turn) {
        const QString id = VisitorId(int((long(turn) * 7919 + 13) % MadeVisitors()));
        return state.range(0) ? id + "1234" : id;
    };
    const auto lookup = [&](int turn) {
        const QString id = number(turn);
        benchmark::DoNotOptimize(desk::records::BadgeOnSite(c, id));
        benchmark::DoNotOptimize(desk::records::FindVisitor(c, id));
        benchmark::DoNotOptimize(desk::records::IsBlackListed(c, id));
        benchmark::DoNotOptimize(desk::records::FreeBadges(c));
        benchmark::DoNotOptimize(desk::records::LastFinishedVisit(c, id));
    };
    desk::testing::BareStatements bare(b.file.raw);
    const auto bareLookup = [&](int turn) {
        for (const NamedStatement &s : LookupStatements(number(turn)))
            benchmark::DoNotOptimize(bare.Run(s.statement.sql, s.statement.params));
    };
    desk::testing::RequireEveryStatement([&] { lookup(0); }, [&] { bareLookup(0); }, b.file.raw);
    Interleave(state, lookup, {{"x_bare", bareLookup}});
}
BENCHMARK(WholeLookup)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The visit of visitor i with the name, company and contact the file holds,
// so that the Master row a save writes stays as it was for the other benches
// on the same file.
desk::records::VisitValues VisitOf(int i, const QString &badge)
{
    desk::records::VisitValues v;
    v.idNumber = VisitorId(i);
    v.name = QStringLiteral("Visitor %1").arg(i);
    v.company = QStringLiteral("Company %1").arg(i % 5000);
    v.contact = QStringLiteral("555-%1").arg(i % 10000);
    v.purpose = QStringLiteral("Benchmark");
    v.person = QStringLiteral("Host");
    v.category = QStringLiteral("VISITOR");
    v.department = QStringLiteral("ADM");
    v.badge = badge;
    v.dateIn = QStringLiteral("05 Mar 2026");
    v.timeIn = QTime(10, 0);
    v.keyedBy = QStringLiteral("ADMIN");
    return v;
}

// The badge the check-in and check-out benches lend; a run that ended
// early may have left it worn.
const QString BenchBadge = QStringLiteral("V299");

void FreeBenchBadge(db::Connection &c)
{
    c.Execute(QStringLiteral("DELETE FROM Registration WHERE Badge = ?"), {BenchBadge});
}

// A check-in of a known visitor as Save makes it: the save, then the
// unification of the number; the badge is given back after each. Its bare
// side runs the statements one check-in ran, recorded, through the bare
// library (x_bare). A refusal ends the run.
void CheckIn(benchmark::State &state)
{
    Bench &b = bench();
    db::Connection &c = desk::DbConnection();
    FreeBenchBadge(c);
    const auto checkIn = [&](int) {
        const desk::records::VisitValues visit = VisitOf(b.VisitorOffSite(), BenchBadge);
        const desk::records::SaveResult result = desk::records::SaveCheckIn(c, {visit, 0, nullptr});
        desk::UpdateIdNumber(visit.idNumber);
        if (result.outcome != desk::records::SaveOutcome::Saved)
            throw desk::testing::BareFailure("check-in refused");
        FreeBenchBadge(c);
    };
    desk::testing::RecordedBare bare(b.file.raw, [&] { checkIn(0); });
    Interleave(state, checkIn, {{"x_bare", [&](int) { bare.Run(); }}});
}
BENCHMARK(CheckIn)->UseManualTime()->Unit(benchmark::kMillisecond);

// The visit checked out sits under this row key, so that each run (and its
// recorded bare side) checks out the same row.
constexpr qint64 BenchRow = qint64(1) << 40;

void CheckOut(benchmark::State &state)
{
    Bench &b = bench();
    db::Connection &c = desk::DbConnection();
    FreeBenchBadge(c);
    // The visit on site to check out, then the check-out, then the finished
    // visit taken away again: the same work each run.
    const auto checkOut = [&](int) {
        const desk::records::VisitValues visit = VisitOf(b.VisitorOffSite(), BenchBadge);
        c.Execute(QStringLiteral("INSERT INTO Registration (RowId, Id, Badge, DATEIN, timein) VALUES (?, ?, ?, ?, ?)"),
                  {BenchRow, visit.idNumber, BenchBadge, QDate(2026, 3, 5), QTime(10, 0)});
        const desk::records::SaveResult result = SaveCheckOut(c, BenchRow, visit, QStringLiteral("ADMIN"),
                                                              QDateTime(QDate(2026, 3, 5), QTime(17, 0)));
        if (result.outcome != desk::records::SaveOutcome::Saved)
            throw desk::testing::BareFailure("check-out refused");
        c.Execute(QStringLiteral("DELETE FROM RegistrationOut WHERE RowId = (SELECT MAX(RowId) FROM RegistrationOut)"));
    };
    desk::testing::RecordedBare bare(b.file.raw, [&] { checkOut(0); });
    Interleave(state, checkOut, {{"x_bare", [&](int) { bare.Run(); }}});
}
BENCHMARK(CheckOut)->UseManualTime()->Unit(benchmark::kMillisecond);

// The search at Search: by number (the 16 characters of a card), by an entry
// of the name list, by company; and the name list itself. Each search is
// interleaved with its bare side, its statements through the bare library
// (x_bare).
void Search(benchmark::State &state)
{
    Bench &b = bench();
    db::Connection &c = desk::DbConnection();
    const desk::records::SearchKey keys[] = {desk::records::SearchKey::IdNumber, desk::records::SearchKey::Name,
                                             desk::records::SearchKey::Company};
    const desk::records::SearchKey key = keys[state.range(0)];
    const auto value = [&](int turn) {
        const QString id = VisitorId((turn % OnSite) * 3000 + 11);
        return key == desk::records::SearchKey::IdNumber ? id + "1234"
               : key == desk::records::SearchKey::Name ? QStringLiteral("Visitor %1(%2)").arg(id.mid(1).toInt()).arg(id)
                                                       : QStringLiteral("Company %1").arg(id.mid(1).toInt() % 5000);
    };
    const auto search = [&](int turn) { benchmark::DoNotOptimize(desk::records::FindOnSite(c, key, value(turn))); };
    if (key != desk::records::SearchKey::IdNumber) {
        // Its statement is built where it runs: the bare side is one run of
        // it recorded and run again, each turn on that run's value.
        desk::testing::RecordedBare bare(b.file.raw, [&] { search(0); });
        Interleave(state, [&](int) { search(0); }, {{"x_bare", [&](int) { bare.Run(); }}});
        return;
    }
    desk::testing::BareStatements bare(b.file.raw);
    const auto bareSearch = [&](int turn) {
        for (const Statement &s : desk::records::IdSearchStatements(value(turn)))
            benchmark::DoNotOptimize(bare.Run(s.sql, s.params));
    };
    desk::testing::RequireEveryStatement([&] { search(0); }, [&] { bareSearch(0); }, b.file.raw);
    Interleave(state, search, {{"x_bare", bareSearch}});
}
BENCHMARK(Search)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);

void SearchNameList(benchmark::State &state)
{
    bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(desk::records::SearchList(desk::DbConnection(), desk::records::SearchKey::Name));
}
BENCHMARK(SearchNameList)->Unit(benchmark::kMicrosecond);

} // namespace
