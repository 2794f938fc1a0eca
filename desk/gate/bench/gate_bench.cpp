// The gate's lists at the size of years of use, on SQLite: a million
// declarations (three million lines) and 200,000 releases (600,000 lines), of
// which a few thousand have items left behind or returnable lines still out.
// Each list as the windows show it (statement, reading and filling the
// controls) against its bare statement through the SQLite library.

#include "desk/gate/bench/bench_support.h"

#include "desk/gate/goods/frm_item_declaration_out.h"
#include "desk/gate/goods/frm_item_declared_search.h"
#include "desk/gate/property/frm_pr_search.h"
#include "desk/gate/property/frm_property_release_in.h"
#include "desk/records/declaration_records.h"
#include "desk/records/release_records.h"

#include "desk/base/session.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace gate_bench;

constexpr int Declarations = 1'000'000;
constexpr int Releases = 200'000;
// Three of the 2,500 multiples of 400, namely 999,200, 999,600 and 1,000,000, lie in the pending
// range and keep FlagOut 0, so statements asking for FlagOut = 1 find 2,497.
constexpr int EveryLeftBehind = 400; // 2,500 declarations with an item left behind
constexpr int Pending = 1'000;       // the last ones, visitors still on site
constexpr int EveryOpen = 80;        // 2,500 open releases
// Fixed rather than read from the clock, so that a file kept between runs and the look-up of the
// day work with the same dates.
const QDate Today(2026, 1, 5);

QString Day(int daysBack) { return Today.addDays(-daysBack).toString(Qt::ISODate); }

// Runs only when the database file is new. A change here does not reach a file kept from an
// earlier run until that file is deleted.
void Fill(sqlite3 *db)
{
    CreateTables(db);
    // One transaction around all 4.8 million rows; outside it SQLite would commit each insert by
    // itself.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    Statement master(db,
                     "INSERT INTO ItemDeclaration_Master (IDId, IDNo, Name, Company, KeyedByIn, DateIn, TimeIn, "
                     "DateOut, KeyedByOut, TimeOut, FlagOut) VALUES (?, ?, ?, ?, 'ADMIN', ?, '09:00:00', ?, ?, ?, ?)");
    Statement line(db, "INSERT INTO ItemDeclaration_Details (IDId, LineNo, Description, Model, Qty, Remarks, "
                       "ItemDateOut, ItemTimeOut) VALUES (?, ?, 'Laptop bag', ?, 1, '', ?, ?)");
    for (int id = 1; id <= Declarations; ++id) {
        const bool pending = id > Declarations - Pending;
        const QString dayIn = Day(id % 1000);
        // Number and name come from the same remainder, so a visitor keeps one name over several
        // visits: V000400 declares under ids 400, 300,400, 600,400 and 900,400.
        master.Bind(1, id)
            .Bind(2, QStringLiteral("V%1").arg(id % 300'000, 6, 10, QLatin1Char('0')))
            .Bind(3, QStringLiteral("Visitor %1").arg(id % 300'000))
            .Bind(4, QStringLiteral("Company %1").arg(id % 5'000))
            .Bind(5, dayIn);
        // Parameters 6 to 9 are bound in both branches, so no value of the previous row can carry
        // over.
        if (pending)
            master.BindNull(6).BindNull(7).BindNull(8).Bind(9, 0);
        else
            master.Bind(6, dayIn).Bind(7, QStringLiteral("ADMIN")).Bind(8, QStringLiteral("17:00:00")).Bind(9, 1);
        master.Run();
        for (int n = 1; n <= 3; ++n) {
            line.Bind(1, id).Bind(2, n).Bind(3, QStringLiteral("SN-%1-%2").arg(id).arg(n));
            // A pending declaration has all three lines open, a left-behind one just its third.
            // Both have lines without ItemDateOut, so the statements need FlagOut as well to tell
            // them apart.
            if (pending || (n == 3 && id % EveryLeftBehind == 0))
                line.BindNull(4).BindNull(5);
            else
                line.Bind(4, dayIn).Bind(5, QStringLiteral("17:00:00"));
            line.Run();
        }
    }
    Statement release(db, "INSERT INTO PropertyRelease_Master (PRId, BearerIDNo, BearerName, BearerCompany, EmpNo, "
                          "EmpName, EmpDept, KeyedBy, DateOut, TimeOut) "
                          "VALUES (?, ?, ?, ?, ?, ?, 'ENG', 'ADMIN', ?, '10:00:00')");
    Statement released(db, "INSERT INTO PropertyRelease_Details (PRId, LineNo, Description, Model, Qty, Remarks, "
                           "ExpectedReturnDate, PRReturnable, PRReturnDate, PRReturnTime) "
                           "VALUES (?, ?, 'Tool', ?, 1, '', ?, ?, ?, ?)");
    for (int id = 1; id <= Releases; ++id) {
        const QString dayOut = Day(id % 1000);
        release.Bind(1, id)
            .Bind(2, QStringLiteral("B%1").arg(id % 50'000, 6, 10, QLatin1Char('0')))
            .Bind(3, QStringLiteral("Bearer %1").arg(id % 50'000))
            .Bind(4, QStringLiteral("Carrier %1").arg(id % 2'000))
            .Bind(5, QStringLiteral("E%1").arg(id % 3'000))
            .Bind(6, QStringLiteral("Staff %1").arg(id % 3'000))
            .Bind(7, dayOut)
            .Run();
        for (int n = 1; n <= 3; ++n) {
            released.Bind(1, id).Bind(2, n).Bind(3, QStringLiteral("T-%1-%2").arg(id).arg(n));
            if (n == 1) {
                released.Bind(4, dayOut).Bind(5, 1);
                // Id 80 stays open, id 81 came back the day it went out.
                if (id % EveryOpen == 0)
                    released.BindNull(6).BindNull(7);
                else
                    released.Bind(6, dayOut).Bind(7, QStringLiteral("15:00:00"));
            } else {
                released.BindNull(4).Bind(5, 0).BindNull(6).BindNull(7);
            }
            released.Run();
        }
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// One database for the whole run, open both through the desk's connection
// and through the bare library. CALVANE_GATE_BENCH_DB names a file to keep
// it in between runs: filled when it does not exist yet.
BenchDatabase &Fixture()
{
    // Built by the first call and kept until the program exits. The benchmarks call it ahead of
    // their timed loop, so that filling the tables is not counted in whichever runs first.
    static BenchDatabase f("CALVANE_GATE_BENCH_DB", QStringLiteral("gate.db"), Fill);
    return f;
}

// The bare statement, every row read.
void Bare(benchmark::State &state, const QString &sql, const std::vector<QString> &texts = {})
{
    // Created once, ahead of the loop, so the bare figure leaves its set-up out.
    Statement statement(Fixture().bare, sql);
    for (size_t i = 0; i < texts.size(); ++i)
        statement.Bind(int(i) + 1, texts[i]);
    // The counter is set, not added to, so it shows the rows of the last pass.
    for (auto _ : state)
        state.counters["rows"] = statement.ReadAll();
}

// Gives 750 numbers: the 2,497 declarations are multiples of 400, and these leave 300,000 / 400 =
// 750 different remainders by 300,000.
const QString LeftBehindIds = QStringLiteral(
    "SELECT DISTINCT IDNo FROM ItemDeclaration_Master WHERE FlagOut = 1 AND "
    "IDId IN (SELECT IDId FROM ItemDeclaration_Details WHERE ItemDateOut IS NULL) ORDER BY IDNo");
// True for the 2,500 releases whose id is a multiple of 80. It is a condition without its WHERE,
// to be joined into the statements below.
const QString OpenIs = QStringLiteral(
    "PRId IN (SELECT PRId FROM PropertyRelease_Details WHERE PRReturnable = 1 AND PRReturnDate IS NULL)");

// The out window opened in its search way: the list of visitors with items
// left behind.
void SearchWayLoad(benchmark::State &state)
{
    // Called for its effect: it opens the desk's connection before the window is loaded.
    Fixture();
    for (auto _ : state) {
        // A new window each pass, so building and destroying it is part of the time.
        desk::gate::frmItemDeclarationOut window;
        window.Load();
        state.counters["rows"] = window.cboIdNo.ListCount();
    }
}
BENCHMARK(SearchWayLoad)->Unit(benchmark::kMillisecond);
void SearchWayLoadBare(benchmark::State &state) { Bare(state, LeftBehindIds); }
BENCHMARK(SearchWayLoadBare)->Unit(benchmark::kMillisecond);

// A search dialog's word list of a field, then its "All" search.
template <class Dialog>
void WordList(benchmark::State &state, const char *field)
{
    Fixture();
    for (auto _ : state) {
        Dialog dialog;
        dialog.Load();
        // No search is fired: the count below is read straight after the field is chosen, so
        // filling the words belongs to the measured time.
        dialog.cboSearchBy.SetText(QLatin1String(field));
        state.counters["rows"] = dialog.cboSearchWord.ListCount();
    }
}
template <class Dialog>
void All(benchmark::State &state, const char *field)
{
    Fixture();
    for (auto _ : state) {
        Dialog dialog;
        dialog.Load();
        dialog.cboSearchBy.SetText(QLatin1String(field));
        forms::Fire(dialog.cmdSearch.Click);
        state.counters["rows"] = dialog.lvwSearchResult.ListCount();
    }
}
void DeclaredName(benchmark::State &state) { WordList<desk::gate::frmItemDeclaredSearch>(state, "Name"); }
BENCHMARK(DeclaredName)->Unit(benchmark::kMillisecond);
void DeclaredNameBare(benchmark::State &state)
{
    // Without ORDER BY, unlike the statement of the numbers; also 750 rows, as each number has its
    // own name.
    Bare(state, "SELECT DISTINCT Name FROM ItemDeclaration_Master WHERE FlagOut = 1 AND "
                "IDId IN (SELECT IDId FROM ItemDeclaration_Details WHERE ItemDateOut IS NULL)");
}
BENCHMARK(DeclaredNameBare)->Unit(benchmark::kMillisecond);
void DeclaredAll(benchmark::State &state)
{
    All<desk::gate::frmItemDeclaredSearch>(state, "All (Item Declared NOT Taken Out)");
}
BENCHMARK(DeclaredAll)->Unit(benchmark::kMillisecond);
// The rows of "All" read through the desk's connection alone, to tell the
// reading from the filling of the list.
void DeclaredAllRead(benchmark::State &state)
{
    Fixture();
    for (auto _ : state) {
        db::Recordset rows;
        desk::records::OpenDeclarationsWithItemsLeftBehind(rows, desk::DbConnection());
        state.counters["rows"] = double(rows.RecordCount());
    }
}
BENCHMARK(DeclaredAllRead)->Unit(benchmark::kMillisecond);
void DeclaredAllBare(benchmark::State &state)
{
    // Returns 2,497 rows, one per declaration: nothing is DISTINCT here, so a visitor with several
    // appears several times.
    Bare(state, "SELECT IDId, IDNo, Name, Company, DateIn, TimeIn FROM ItemDeclaration_Master WHERE FlagOut = 1 AND "
                "IDId IN (SELECT IDId FROM ItemDeclaration_Details WHERE ItemDateOut IS NULL) ORDER BY IDId");
}
BENCHMARK(DeclaredAllBare)->Unit(benchmark::kMillisecond);

void ReleaseBearerName(benchmark::State &state) { WordList<desk::gate::frmPRSearch>(state, "Bearer Name"); }
BENCHMARK(ReleaseBearerName)->Unit(benchmark::kMillisecond);
void ReleaseBearerNameBare(benchmark::State &state)
{
    // Gives 625 names, since multiples of 80 leave 50,000 / 80 = 625 different remainders by
    // 50,000.
    Bare(state, "SELECT DISTINCT BearerName FROM PropertyRelease_Master WHERE " + OpenIs);
}
BENCHMARK(ReleaseBearerNameBare)->Unit(benchmark::kMillisecond);
void ReleaseAll(benchmark::State &state)
{
    All<desk::gate::frmPRSearch>(state, "All (Property Release to be Returned)");
}
BENCHMARK(ReleaseAll)->Unit(benchmark::kMillisecond);
void ReleaseAllBare(benchmark::State &state)
{
    Bare(state, "SELECT PRId, BearerIDNo, BearerName, BearerCompany, EmpNo, EmpName, EmpDept, DateOut "
                "FROM PropertyRelease_Master WHERE " +
                    OpenIs + " ORDER BY PRId");
}
BENCHMARK(ReleaseAllBare)->Unit(benchmark::kMillisecond);

// The return window opened: its three lists of open releases.
void ReturnWindowLists(benchmark::State &state)
{
    Fixture();
    for (auto _ : state) {
        desk::gate::frmPropertyReleaseIn window;
        window.Load();
        state.counters["rows"] = window.cboIdenNo.ListCount() + window.cboEmpNo.ListCount() +
                                 window.cboDateRelease.ListCount();
    }
}
BENCHMARK(ReturnWindowLists)->Unit(benchmark::kMillisecond);
void ReturnWindowListsBare(benchmark::State &state)
{
    Statement bearers(Fixture().bare, "SELECT DISTINCT BearerIDNo FROM PropertyRelease_Master WHERE " + OpenIs +
                                          " ORDER BY BearerIDNo");
    Statement employees(Fixture().bare,
                        "SELECT DISTINCT EmpNo FROM PropertyRelease_Master WHERE " + OpenIs + " ORDER BY EmpNo");
    Statement days(Fixture().bare,
                   "SELECT DISTINCT DateOut FROM PropertyRelease_Master WHERE " + OpenIs + " ORDER BY DateOut");
    // Adds up to 725: 625 bearers, 75 employees and 25 days. For the employees, 80 and 3,000 share
    // the multiple 6,000, so the remainders repeat after 6,000 / 80 = 75 open releases.
    for (auto _ : state)
        state.counters["rows"] = bearers.ReadAll() + employees.ReadAll() + days.ReadAll();
}
BENCHMARK(ReturnWindowListsBare)->Unit(benchmark::kMillisecond);

// The release window's look-up of the bearer's release of the day.
void ReleaseOfTheDay(benchmark::State &state)
{
    Fixture();
    // DoNotOptimize keeps the compiler from dropping a result nobody uses. Bearer B000005 has
    // releases 5, 50,005, 100,005 and 150,005, all of 2025-12-31, so the filled data holds none
    // for Today.
    for (auto _ : state)
        benchmark::DoNotOptimize(desk::records::FindReleaseOfTheDay(desk::DbConnection(), "B000005", false, Today));
}
BENCHMARK(ReleaseOfTheDay)->Unit(benchmark::kMicrosecond);
void ReleaseOfTheDayBare(benchmark::State &state)
{
    // An aggregate without GROUP BY yields a row even when nothing matches, here a NULL. The texts
    // are bound in the order of the question marks.
    Bare(state, "SELECT min(PRId) FROM PropertyRelease_Master WHERE BearerIDNo = ? AND DateOut = ?",
         {QStringLiteral("B000005"), Today.toString(Qt::ISODate)});
}
BENCHMARK(ReleaseOfTheDayBare)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) { return gate_bench::RunBenchmarks(argc, argv); }
