#include "db/connection.h"
#include "db/errors.h"
#include "db/fault.h"
#include "db/recordset.h"
#include "db/transaction.h"
#include "testing/engine_fixture.h"
#include "core/testing/error_of.h"

#include <QFile>

namespace db {
namespace {

using testing::Column;

using core::testing::ErrorOf;

class ConnectionTest : public testing::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        createTable("Visit", {{"RowId", Column::AutoNumber}, {"Id", Column::Text}, {"DATEIN", Column::Date},
                              {"timein", Column::Time}, {"Paid", Column::YesNo}, {"Pax", Column::Integer}});
    }
    core::Value scalar(const QString &sql, const Params &p = {}) { return conn.ExecuteScalar(sql, p); }
};
CALVANE_BOTH_ENGINES(ConnectionTest);

TEST_P(ConnectionTest, BindsEveryKindOfValueAndReadsItBack)
{
    const QString tricky = QStringLiteral("O'Brien'); DELETE FROM Visit; --");
    EXPECT_EQ(conn.Execute("INSERT INTO Visit (Id, DATEIN, timein, Paid, Pax) VALUES (?, ?, ?, ?, ?)",
                           {tricky, QDate(2024, 2, 29), QTime(23, 59), true, qint64(12)}),
              1);
    EXPECT_EQ(conn.Execute("INSERT INTO Visit (Id, DATEIN, timein, Pax) VALUES (?, ?, ?, ?)",
                           {core::Value(), core::Value(), core::Value(), core::Value()}),
              1);
    Recordset rs;
    rs.Open("SELECT Id, DATEIN, timein, Paid, Pax FROM Visit ORDER BY RowId", conn);
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Field("Id"), core::Value(tricky));
    EXPECT_EQ(rs.Field("DATEIN"), core::Value(QDate(2024, 2, 29)));
    EXPECT_EQ(rs.Field("timein"), core::Value(QTime(23, 59)));
    EXPECT_EQ(rs.Field("Paid"), core::Value(qint64(1)));
    EXPECT_EQ(rs.Field("Pax"), core::Value(qint64(12)));
    rs.MoveNext();
    for (int i = 0; i < rs.FieldCount(); ++i)
        EXPECT_EQ(rs.Field(i).isNull(), i != 3) << rs.FieldName(i).toStdString();   // Paid has its default 0
    EXPECT_EQ(rs.Field("Paid"), core::Value(qint64(0)));
}

TEST_P(ConnectionTest, ComparesTextWithoutCaseAndDatesInOrder)
{
    conn.Execute("INSERT INTO Visit (Id, DATEIN) VALUES (?, ?)", {"ab12", QDate(2024, 1, 9)});
    conn.Execute("INSERT INTO Visit (Id, DATEIN) VALUES (?, ?)", {"CD34", QDate(2024, 1, 10)});
    EXPECT_EQ(scalar("SELECT count(*) FROM Visit WHERE Id = ?", {"AB12"}).toLong(), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM Visit WHERE Id = ?", {"cd34"}).toLong(), 1);
    EXPECT_EQ(scalar("SELECT Id FROM Visit WHERE DATEIN < ?", {QDate(2024, 1, 10)}), core::Value("ab12"));
    EXPECT_EQ(scalar("SELECT Id FROM Visit WHERE Paid = ? ORDER BY DATEIN DESC", {false}), core::Value("CD34"));
}

TEST_P(ConnectionTest, First12LookupFindsLongerIdsAndUsesTheIndex)
{
    conn.Execute("CREATE INDEX visit_id12 ON Visit ({first12(Id)})");
    conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"880101145678ab"});
    conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"990101145678"});
    const QString lookup = QStringLiteral("SELECT Id FROM Visit WHERE {first12(Id)} = {first12(?)}");
    EXPECT_EQ(scalar(lookup, {"880101145678"}), core::Value("880101145678ab"));
    EXPECT_EQ(scalar(lookup, {"880101145678AB"}), core::Value("880101145678ab"));
    // PostgreSQL cannot prepare EXPLAIN, so the test's constant goes inline;
    // sequential scans are discouraged, as on a big table.
    Recordset plan;
    if (engine() == Engine::SQLite) {
        plan.Open("EXPLAIN QUERY PLAN " + lookup, {"880101145678"}, conn);
    } else {
        conn.Execute("SET enable_seqscan = off");
        plan.Open("EXPLAIN " + QString(lookup).replace("{first12(?)}", conn.dialect().first12("'880101145678'")), conn);
    }
    QString text;
    for (; !plan.Eof(); plan.MoveNext())
        for (int i = 0; i < plan.FieldCount(); ++i)
            text += plan.Field(i).toString() + u' ';
    EXPECT_TRUE(text.contains(QLatin1StringView("visit_id12"), Qt::CaseInsensitive)) << text.toStdString();
}

TEST_P(ConnectionTest, InsertReturningKeyGivesAscendingAutoNumbers)
{
    const qint64 first = conn.InsertReturningKey("INSERT INTO Visit (Id) VALUES (?)", {"A"}, "RowId");
    const qint64 second = conn.InsertReturningKey("INSERT INTO Visit (Id) VALUES (?)", {"B"}, "RowId");
    EXPECT_GT(second, first);
    EXPECT_EQ(scalar("SELECT Id FROM Visit WHERE RowId = ?", {second}), core::Value("B"));
}

TEST_P(ConnectionTest, MissingTableOrColumnIsErrorsOccurred)
{
    EXPECT_EQ(ErrorOf([&] { conn.Execute("SELECT * FROM NoSuchTable"); }), core::errors::ErrorsOccurred);
    EXPECT_EQ(ErrorOf([&] { Recordset rs; rs.Open("SELECT NoSuchColumn FROM Visit", conn); }), core::errors::ErrorsOccurred);
    EXPECT_EQ(ErrorOf([&] { conn.Execute("INSERT INTO Visit (Id) VALUES (?, ?)", {"a", "b"}); }), core::errors::Unspecified);
    // The connection stays usable after a failed statement.
    EXPECT_EQ(conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"ok"}), 1);
}

TEST_P(ConnectionTest, TransactionRollsBackOnScopeExitAndCommitsExplicitly)
{
    {
        Transaction t(conn);
        conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"lost"});
    }
    {
        Transaction t(conn);
        conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"kept"});
        EXPECT_EQ(ErrorOf([&] { conn.BeginTrans(); }), errors::NotAllowed);
        t.Commit();
    }
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_EQ(scalar("SELECT count(*) FROM Visit").toLong(), 1);
    EXPECT_EQ(scalar("SELECT Id FROM Visit"), core::Value("kept"));
    EXPECT_EQ(ErrorOf([&] { conn.CommitTrans(); }), errors::NotAllowed);
}

TEST_P(ConnectionTest, FailNthCallFailsExactlyThatCallAndNothingIsHalfDone)
{
    // A save of two rows in a transaction: begin, insert, insert, commit.
    const auto save = [&] {
        Transaction t(conn);
        conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"one"});
        conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"two"});
        t.Commit();
    };
    for (int step = 1; step <= 4; ++step) {
        testing::FailNthCall fail(step);
        try {
            save();
            ADD_FAILURE() << "step " << step << " did not fail";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.number(), core::errors::Unspecified);
            EXPECT_EQ(e.description(), "Injected failure");
        }
        EXPECT_TRUE(fail.fired());
        EXPECT_EQ(scalar("SELECT count(*) FROM Visit").toLong(), 0) << "step " << step;
    }
    {
        testing::FailNthCall fail(5);
        save();
        EXPECT_FALSE(fail.fired());
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM Visit").toLong(), 2);
}

TEST_P(ConnectionTest, StateErrorsOnClosedConnection)
{
    Connection other;
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(ErrorOf([&] { other.Execute("SELECT 1"); }), errors::ObjectClosed);
    other.Open(connectionString);
    EXPECT_EQ(other.ConnectionString(), connectionString);
    EXPECT_EQ(ErrorOf([&] { other.Open(connectionString); }), errors::ObjectClosed);
    other.Close();
    EXPECT_FALSE(other.IsOpen());
}

TEST(ConnectionOpen, FailuresAreUnspecifiedErrors)
{
    QTemporaryDir dir;
    QFile damaged(dir.filePath("damaged.db"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    const QString cases[] = {
        "File Name=" + dir.path() + "\\zw.udl",                              // no data link file
        "Provider=SQLite;Data Source=" + dir.filePath("missing.db"),         // no database file
        "Provider=SQLite;Data Source=" + dir.filePath("damaged.db"),         // not a database
        "Provider=Jet;Data Source=x.mdb",                                    // unknown provider
        "Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User=nobody",  // no server
    };
    for (const QString &s : cases) {
        Connection c;
        try {
            c.Open(s);
            ADD_FAILURE() << s.toStdString();
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.number(), core::errors::Unspecified) << s.toStdString();
            EXPECT_FALSE(e.description().isEmpty());
        }
        EXPECT_FALSE(c.IsOpen());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.db")));
}

TEST(ConnectionOpen, ThroughTheDeskDataLinkFile)
{
    QTemporaryDir dir;
    DataLink link;
    link.dataSource = "TarroDatabase.db";
    writeDataLinkFile(dir.filePath("zw.udl"), link);
    Connection create;
    create.Open("Provider=SQLite;Data Source=" + dir.filePath("TarroDatabase.db"), OpenMode::Create);
    create.Close();
    Connection desk;
    desk.Open("file Name=" + dir.path() + "\\zw.udl");
    EXPECT_EQ(desk.engine(), Engine::SQLite);
    EXPECT_EQ(desk.ExecuteScalar("SELECT 1 + 1").toLong(), 2);
}

} // namespace
} // namespace db
