// The lookups and the search probe indexes: no statement reads a whole
// visitor table, whatever the number's length.

#include "desk/records/visitor_lookup_records.h"
#include "desk/records/visitor_search_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::testing {
namespace {

using namespace desk::records;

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

class PlanTest : public DeskTest {
protected:
    PlanTest() : DeskTest(Start::OpenTables) {}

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

TEST_F(PlanTest, EveryLookupStatementProbesAnIndex)
{
    for (const QString &id :
         {QStringLiteral("800101015555"), QStringLiteral("8001010155551234"), QStringLiteral("A1234567")}) {
        for (const records::NamedStatement &s : records::LookupStatements(id))
            EXPECT_EQ(Scans(s.statement), QStringList()) << s.name.toStdString() << " of " << id.toStdString();
    }
}

TEST_F(PlanTest, TheIdentityNumberSearchProbesAnIndex)
{
    for (const Statement &s : records::IdSearchStatements(QStringLiteral("8001010155551234")))
        EXPECT_EQ(Scans(s), QStringList()) << s.sql.toStdString();
}

} // namespace
} // namespace desk::testing
