// The lookups and the search probe indexes: no statement reads a whole
// visitor table, whatever the number's length. The browses read their rows
// in the order of an index, never sorting a table. Both hold with and
// without the statistics that ANALYZE keeps, which a site's admin may make.

#include "desk/records/black_list_records.h"
#include "desk/records/employee_records.h"
#include "desk/records/safety_training_records.h"
#include "desk/records/visitor_category_records.h"
#include "desk/records/visitor_lookup_records.h"
#include "desk/records/visitor_records.h"
#include "desk/records/visitor_search_records.h"

#include "db/create_database.h"
#include "desk/base/record_navigation.h"
#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "platform/db/connection.h"
#include "platform/db/keyed_cursor.h"
#include "platform/db/recordset.h"

#include <sqlite3.h>

#include <functional>
#include <map>

namespace desk::testing {
namespace {

using namespace desk::records;

// Every statement the desk's SQLite connections run while a Recording
// lives, with its values written in, the rows it gave and the engine's steps
// it took: the statements are the program's own, however its browses build
// them.
struct StatementRun {
    QString sql;
    long rows = 0;
    long steps = 0;
};

struct Recording;
Recording *recording = nullptr;

struct Recording {
    Recording() { recording = this; }
    ~Recording() { recording = nullptr; }
    std::vector<StatementRun> runs;
    std::map<void *, size_t> running;
};

int TraceStatement(unsigned event, void *, void *statement, void *)
{
    if (!recording)
        return 0;
    auto *s = static_cast<sqlite3_stmt *>(statement);
    if (event == SQLITE_TRACE_STMT) {
        char *sql = sqlite3_expanded_sql(s);
        recording->running[statement] = recording->runs.size();
        recording->runs.push_back({QString::fromUtf8(sql)});
        sqlite3_free(sql);
        sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    }
    const auto at = recording->running.find(statement);
    if (at == recording->running.end())
        return 0;
    StatementRun &run = recording->runs[at->second];
    if (event == SQLITE_TRACE_ROW)
        ++run.rows;
    else
        run.steps = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
    return 0;
}

int TraceEveryConnection(sqlite3 *handle, const char **, const struct sqlite3_api_routines *)
{
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE, TraceStatement, nullptr);
    return SQLITE_OK;
}

[[maybe_unused]] const int traced = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&TraceEveryConnection));

const QStringList VisitorTables = {"Master", "Registration", "RegistrationOut", "BlackListed"};

// The statement with each parameter written in as a quoted literal.
QString Inline(const db::Connection &connection, const Statement &s)
{
    QString sql;
    size_t next = 0;
    for (QChar c : connection.dialect().Rewrite(s.sql)) {
        if (c == u'?' && next < s.params.size())
            sql += u'\'' + s.params[next++].ToString().replace(u'\'', QStringLiteral("''")) + u'\'';
        else
            sql += c;
    }
    return sql;
}

enum class Statistics { None, Analyzed };

class PlanTest : public DeskTest, public ::testing::WithParamInterface<Statistics> {
protected:
    PlanTest() : DeskTest(Start::OpenTables) {}

    void SetUp() override
    {
        DeskTest::SetUp();
        FillLikeASite(DbConnection());
        if (GetParam() == Statistics::Analyzed)
            DbConnection().Execute(QStringLiteral("ANALYZE"));
    }

    // Rows as a site holds them, in the proportions that mislead a planner
    // once it has statistics: every entry of the black list in force; and
    // before the trained and listed visitors, in number order, many more
    // visitors who are neither.
    static void FillLikeASite(db::Connection &c)
    {
        c.Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
                                 "INSERT INTO Master (Id, Name) SELECT CAST(700101010000 + i AS TEXT), 'Untrained' "
                                 "FROM n"));
        for (int i = 0; i < 300; ++i) {
            const QString id = QString::number(800101010000LL + i);
            c.Execute(QStringLiteral("INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, 'Works', '555')"),
                      {id, QStringLiteral("Visitor %1").arg(i)});
            c.Execute(QStringLiteral("INSERT INTO SafetyTraining (STIdenNo, STLineNo, STDate, STExpiryDate) "
                                     "VALUES (?, 1, '2026-01-05', '2027-01-04')"),
                      {id});
            c.Execute(QStringLiteral("INSERT INTO BlackListed (Id, PURGE, Action, dateblk, TIMEBLK, KeyedBy) "
                                     "VALUES (?, 'N', 'Barred', '2026-01-05', '08:00:00', 'ADMIN')"),
                      {id});
            c.Execute(QStringLiteral("INSERT INTO preVisitorCategory (Visitor_Category, Visitor_Desc, TrainingFlag) "
                                     "VALUES (?, 'A category', 0)"),
                      {QStringLiteral("C%1").arg(i)});
            c.Execute(QStringLiteral("INSERT INTO Employee (empNo, empName) VALUES (?, 'Employee')"),
                      {QStringLiteral("E%1").arg(i)});
        }
    }

    // The plan's lines that read a whole visitor table.
    QStringList Scans(const Statement &s)
    {
        db::Connection &connection = DbConnection();
        const bool lite = connection.engine() == db::Engine::SQLite;
        if (!lite)
            // With sequential scans priced out, a plan still holding one has
            // no index to use.
            connection.Execute(QStringLiteral("SET enable_seqscan = off"));
        db::Recordset plan;
        if (lite)
            plan.Open(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params, connection);
        else
            // PostgreSQL cannot prepare EXPLAIN: the test's own values go inline.
            plan.Open(QStringLiteral("EXPLAIN ") + Inline(connection, s), connection);
        const int detail = lite ? plan.FieldIndex(QStringLiteral("detail")) : 0;
        QStringList scans;
        for (long row = 0; row < plan.RecordCount(); ++row) {
            const QString line = plan.ValueAt(row, detail).ToString();
            for (const QString &table : VisitorTables) {
                const QString scan = (lite ? QStringLiteral("SCAN ") : QStringLiteral("Seq Scan on ")) + table;
                // A whole-table read is the table's name followed by nothing
                // or by a blank (the index it walks, or its alias).
                const qsizetype at = line.indexOf(scan, 0, Qt::CaseInsensitive);
                if (at >= 0 && (at + scan.size() == line.size() || line.at(at + scan.size()) == u' '))
                    scans << line;
            }
        }
        return scans;
    }
};

TEST_P(PlanTest, EveryLookupStatementProbesAnIndex)
{
    for (const QString &id :
         {QStringLiteral("800101015555"), QStringLiteral("8001010155551234"), QStringLiteral("A1234567")}) {
        for (const records::NamedStatement &s : records::LookupStatements(id))
            EXPECT_EQ(Scans(s.statement), QStringList()) << s.name.toStdString() << " of " << id.toStdString();
    }
}

TEST_P(PlanTest, TheIdentityNumberSearchProbesAnIndex)
{
    for (const Statement &s : records::IdSearchStatements(QStringLiteral("8001010155551234")))
        EXPECT_EQ(Scans(s), QStringList()) << s.sql.toStdString();
}

// The plan lines of a recorded statement that sort its rows. On PostgreSQL
// sequential scans and sorts are priced out, so that a sort stands only
// where no index gives the order.
QStringList Sorts(const QString &statement)
{
    db::Connection &connection = DbConnection();
    const bool lite = connection.engine() == db::Engine::SQLite;
    if (!lite) {
        connection.Execute(QStringLiteral("SET enable_seqscan = off"));
        connection.Execute(QStringLiteral("SET enable_sort = off"));
    }
    db::Recordset plan;
    plan.Open((lite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + statement, connection);
    const int detail = lite ? plan.FieldIndex(QStringLiteral("detail")) : 0;
    QStringList sorts;
    for (long row = 0; row < plan.RecordCount(); ++row) {
        const QString line = plan.ValueAt(row, detail).ToString();
        if (line.contains(lite ? QStringLiteral("TEMP B-TREE FOR ORDER BY") : QStringLiteral("Sort")))
            sorts << line;
    }
    return sorts;
}

// Each browse the records open, moved as a window moves it: opened, its pick
// list read, to the first row, on, to the last, back, and narrowed to one
// value.
void MoveThrough(db::KeyedCursor &rows)
{
    rows.MoveFirst();
    for (NavigationStep step : {NavigationStep::Next, NavigationStep::End, NavigationStep::Prev, NavigationStep::Top})
        Navigate(rows, step);
}

// What a window reads: a browse, whose order an index gives, or the lookups
// of one number or name, which sort the few rows they find.
struct Reads {
    QString window;
    bool browse;
    std::function<void(db::Connection &)> run;
};

const std::vector<Reads> &EveryRead()
{
    static const std::vector<Reads> reads = {
        {QStringLiteral("Visitor Profile"), true,
         [](db::Connection &c) {
             VisitorMaster rows;
             rows.Open(c);
             rows.Ids();
             for (NavigationStep step :
                  {NavigationStep::Top, NavigationStep::Next, NavigationStep::End, NavigationStep::Prev})
                 rows.Step(step);
             rows.NarrowTo(QStringLiteral("800101010007"));
         }},
        {QStringLiteral("Visitor Category"), true,
         [](db::Connection &c) {
             CategoryList rows;
             rows.Open(c);
             rows.Codes();
             for (NavigationStep step :
                  {NavigationStep::Top, NavigationStep::Next, NavigationStep::End, NavigationStep::Prev})
                 rows.Step(step);
             rows.NarrowTo(QStringLiteral("C7"));
         }},
        {QStringLiteral("Safety Training"), true,
         [](db::Connection &c) {
             TrainingNavigation rows;
             rows.Open(c);
             MoveThrough(rows.Rows());
             VisitorIds(c, PickListRows);
             TrainedVisitorIds(c, PickListRows);
         }},
        {QStringLiteral("Black-Listed"), true,
         [](db::Connection &c) {
             db::KeyedCursor rows;
             OpenActiveEntryBrowse(rows, c);
             rows.FirstValues(QStringLiteral("Id"), PickListRows);
             MoveThrough(rows);
         }},
        {QStringLiteral("Black-Listed lookups"), false,
         [](db::Connection &c) {
             db::Recordset rs;
             for (const QString &id : {QStringLiteral("800101010007"), QStringLiteral("8001010100071234")}) {
                 OpenActiveEntries(rs, c, id, id);
                 OpenVisitorRows(rs, c, id, true);
             }
             ListedVisitorOf(c, u'N', QStringLiteral("Visitor 7(Works)"));
             ListedVisitorOf(c, u'C', QStringLiteral("Works(Visitor 7)"));
         }},
        {QStringLiteral("Employee Profile"), true,
         [](db::Connection &c) {
             db::KeyedCursor rows;
             OpenEmployeeList(rows, c);
             rows.FirstValues(QStringLiteral("empNo"), PickListRows);
             MoveThrough(rows);
         }},
    };
    return reads;
}

// An engine's steps a row given that no browse statement needs: one that
// walks rows it does not give (a visitor table read until a row meets a
// condition) takes many more.
constexpr long StepsPerRow = 100;

TEST_P(PlanTest, EveryBrowseReadsInAnIndexOrderAndEveryReadOnlyTheRowsItGives)
{
    // The browses' statements are the same on either engine: on PostgreSQL
    // they are recorded on an SQLite file of the same rows and planned here.
    const bool lite = DbConnection().engine() == db::Engine::SQLite;
    db::Connection scratch;
    if (!lite) {
        scratch.Open(QStringLiteral("Provider=SQLite;Data Source=") + File(QStringLiteral("plans.db")),
                     db::OpenMode::Create);
        schema::CreateTables(scratch);
        FillLikeASite(scratch);
    }
    db::Connection &recorded = lite ? DbConnection() : scratch;
    for (const Reads &reads : EveryRead()) {
        const std::string window = reads.window.toStdString();
        std::vector<StatementRun> runs;
        {
            Recording record;
            reads.run(recorded);
            runs = record.runs;
        }
        EXPECT_FALSE(runs.empty()) << window;
        for (const StatementRun &run : runs) {
            if (!run.sql.startsWith(QStringLiteral("SELECT")) || run.sql.contains(QStringLiteral("WHERE 1 = 0")))
                continue;
            if (reads.browse) {
                EXPECT_EQ(Sorts(run.sql), QStringList()) << window << ": " << run.sql.toStdString();
            }
            if (lite) {
                EXPECT_LE(run.steps, StepsPerRow * (run.rows + 1))
                    << window << ": " << run.sql.toStdString() << " gave " << run.rows << " rows";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Statistics, PlanTest, ::testing::Values(Statistics::None, Statistics::Analyzed),
                         [](const ::testing::TestParamInfo<Statistics> &state) {
                             return state.param == Statistics::None ? "NoStatistics" : "Analyzed";
                         });

} // namespace
} // namespace desk::testing
