#include "platform/core/testing/env_var.h"
#include "platform/core/testing/error_of.h"
#include "platform/core/testing/umask.h"
#include "platform/db/connection.h"
#include "platform/db/database_lock.h"
#include "platform/db/errors.h"
#include "platform/db/fault.h"
#include "platform/db/keyed_cursor.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"
#include "platform/db/testing/tcp_proxy.h"
#include "platform/db/testing/visit_table.h"
#include "platform/db/transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <atomic>
#include <chrono>
#include <thread>

#include <sqlite3.h>

namespace db {
namespace {

using core::testing::ErrorOf;

class ConnectionTest : public testing::VisitTableTest {};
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
        EXPECT_EQ(rs.Field(i).IsNull(), i != 3) << rs.FieldName(i).toStdString(); // Paid has its default 0
    EXPECT_EQ(rs.Field("Paid"), core::Value(qint64(0)));
}

TEST_P(ConnectionTest, ComparesTextWithoutCaseAndDatesInOrder)
{
    conn.Execute("INSERT INTO Visit (Id, DATEIN) VALUES (?, ?)", {"ab12", QDate(2024, 1, 9)});
    conn.Execute("INSERT INTO Visit (Id, DATEIN) VALUES (?, ?)", {"CD34", QDate(2024, 1, 10)});
    EXPECT_EQ(Scalar("SELECT count(*) FROM Visit WHERE Id = ?", {"AB12"}).ToLong(), 1);
    EXPECT_EQ(Scalar("SELECT count(*) FROM Visit WHERE Id = ?", {"cd34"}).ToLong(), 1);
    EXPECT_EQ(Scalar("SELECT Id FROM Visit WHERE DATEIN < ?", {QDate(2024, 1, 10)}), core::Value("ab12"));
    EXPECT_EQ(Scalar("SELECT Id FROM Visit WHERE Paid = ? ORDER BY DATEIN DESC", {false}), core::Value("CD34"));
}

TEST_P(ConnectionTest, First12LookupFindsLongerIdsAndUsesTheIndex)
{
    conn.Execute("CREATE INDEX visit_id12 ON Visit ({first12(Id)})");
    conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"880101145678ab"});
    conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"990101145678"});
    const QString lookup = QStringLiteral("SELECT Id FROM Visit WHERE {first12(Id)} = {first12(?)}");
    EXPECT_EQ(Scalar(lookup, {"880101145678"}), core::Value("880101145678ab"));
    EXPECT_EQ(Scalar(lookup, {"880101145678AB"}), core::Value("880101145678ab"));
    // PostgreSQL cannot prepare EXPLAIN, so the test's constant goes inline;
    // sequential scans are discouraged, as on a big table.
    Recordset plan;
    if (engine() == Engine::SQLite) {
        plan.Open("EXPLAIN QUERY PLAN " + lookup, {"880101145678"}, conn);
    } else {
        conn.Execute("SET enable_seqscan = off");
        plan.Open("EXPLAIN " + QString(lookup).replace("{first12(?)}", conn.dialect().First12("'880101145678'")), conn);
    }
    QString text;
    for (; !plan.Eof(); plan.MoveNext())
        for (int i = 0; i < plan.FieldCount(); ++i)
            text += plan.Field(i).ToString() + u' ';
    EXPECT_TRUE(text.contains(QLatin1StringView("visit_id12"), Qt::CaseInsensitive)) << text.toStdString();
}

TEST_P(ConnectionTest, AValueAUniqueIndexHoldsIsADuplicateKey)
{
    conn.Execute("CREATE UNIQUE INDEX visit_badge ON Visit (Id)");
    conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"B01"});
    EXPECT_EQ(ErrorOf([&] { conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"b01"}); }), errors::DuplicateKey);
    EXPECT_EQ(
        ErrorOf([&] {
            conn.Execute("INSERT INTO Visit (RowId, Id) VALUES (?, ?)", {Scalar("SELECT RowId FROM Visit"), "B02"});
        }),
        errors::DuplicateKey);
}

// Sets the flag when the SQLite connection that the calling thread opened
// after the names given finds the database locked by another, and goes on
// waiting as its busy wait does: the wait is seen as it happens, not guessed
// from the time gone by.
void ObserveLockWait(const QStringList &namesBefore, std::atomic<bool> &waiting)
{
    QStringList opened = QSqlDatabase::connectionNames();
    for (const QString &name : namesBefore)
        opened.removeOne(name);
    ASSERT_EQ(opened.size(), 1);
    const QVariant handle = QSqlDatabase::database(opened.front(), false).driver()->handle();
    ASSERT_STREQ(handle.typeName(), "sqlite3*");
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    sqlite3_busy_handler(
        db,
        [](void *flag, int) {
            static_cast<std::atomic<bool> *>(flag)->store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        },
        &waiting);
}

// Two desks that each read, then write, in a transaction: the second waits
// for the first instead of failing, and both writes stand.
TEST_P(ConnectionTest, AWriteTransactionWaitsForAnotherToEnd)
{
    conn.BeginTrans();
    conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"first"});
    std::atomic<bool> began{false}, waiting{false}, ended{false};
    long secondError = 0;
    std::thread second([&] {
        Connection other;
        try {
            const QStringList namesBefore = QSqlDatabase::connectionNames();
            other.Open(connectionString);
            if (engine() == Engine::SQLite) {
                EXPECT_GT(other.ExecuteScalar("PRAGMA busy_timeout").ToLong(), 0) << "a desk waits for a lock";
                ObserveLockWait(namesBefore, waiting);
            }
            other.BeginTrans();
            began = true;
            const qint64 seen = other.ExecuteScalar("SELECT COUNT(*) FROM Visit").ToLong();
            other.Execute("INSERT INTO Visit (Id, Pax) VALUES (?, ?)", {"second", seen});
            other.CommitTrans();
        } catch (const core::RuntimeError &e) {
            secondError = e.Number();
        }
        ended = true;
    });
    // SQLite holds the second desk at its BEGIN while the first one writes:
    // once it is seen waiting on the lock, it has not begun.
    if (engine() == Engine::SQLite) {
        while (!waiting && !ended)
            std::this_thread::yield();
        EXPECT_TRUE(waiting.load()) << "the second desk met the lock";
        EXPECT_FALSE(began.load());
    }
    conn.CommitTrans();
    second.join();
    EXPECT_EQ(secondError, 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Visit"), core::Value(qint64(2)));
}

TEST_P(ConnectionTest, InsertReturningKeyGivesAscendingAutoNumbers)
{
    const qint64 first = conn.InsertReturningKey("INSERT INTO Visit (Id) VALUES (?)", {"A"}, "RowId");
    const qint64 second = conn.InsertReturningKey("INSERT INTO Visit (Id) VALUES (?)", {"B"}, "RowId");
    EXPECT_GT(second, first);
    EXPECT_EQ(Scalar("SELECT Id FROM Visit WHERE RowId = ?", {second}), core::Value("B"));
}

TEST_P(ConnectionTest, MissingTableOrColumnIsErrorsOccurred)
{
    EXPECT_EQ(ErrorOf([&] { conn.Execute("SELECT * FROM NoSuchTable"); }), core::errors::ErrorsOccurred);
    EXPECT_EQ(ErrorOf([&] {
                  Recordset rs;
                  rs.Open("SELECT NoSuchColumn FROM Visit", conn);
              }),
              core::errors::ErrorsOccurred);
    EXPECT_EQ(ErrorOf([&] {
                  conn.Execute("INSERT INTO Visit (Id) VALUES (?, ?)", {"a", "b"});
              }),
              core::errors::Unspecified);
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
    EXPECT_EQ(Scalar("SELECT count(*) FROM Visit").ToLong(), 1);
    EXPECT_EQ(Scalar("SELECT Id FROM Visit"), core::Value("kept"));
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
            EXPECT_EQ(e.Number(), core::errors::Unspecified);
            EXPECT_EQ(e.Description(), "Injected failure");
        }
        EXPECT_TRUE(fail.Fired());
        EXPECT_EQ(Scalar("SELECT count(*) FROM Visit").ToLong(), 0) << "step " << step;
    }
    {
        testing::FailNthCall fail(5);
        save();
        EXPECT_FALSE(fail.Fired());
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM Visit").ToLong(), 2);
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
    const struct {
        QString connectionString;
        QString description; // what it says, when it must say it so
    } cases[] = {
        {"File Name=" + dir.path() + "\\zw.udl", {}},                        // no data link file
        {"Provider=SQLite;Data Source=" + dir.filePath("missing.db"), {}},   // no database file
        {"Provider=SQLite;Data Source=" + dir.filePath("damaged.db"), {}},   // not a database
        {"Provider=Jet;Data Source=x.mdb", {}},                              // unknown provider
        {"Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User=nobody", // no server
         "The database server at 127.0.0.1:1 cannot be reached."},
    };
    for (const auto &c : cases) {
        Connection conn;
        try {
            conn.Open(c.connectionString);
            ADD_FAILURE() << c.connectionString.toStdString();
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), core::errors::Unspecified) << c.connectionString.toStdString();
            EXPECT_FALSE(e.Description().isEmpty());
            if (!c.description.isEmpty()) {
                EXPECT_EQ(e.Description(), c.description);
            }
        }
        EXPECT_FALSE(conn.IsOpen());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.db")));
}

TEST(ConnectionOpen, CreateMakesTheDatabaseAndItsJournalOwnerOnly)
{
    const core::testing::ScopedUmask mask(022);
    QTemporaryDir dir;
    const QString file = dir.filePath("made.db");
    Connection conn;
    conn.Open("Provider=SQLite;Data Source=" + file, OpenMode::Create);
    EXPECT_EQ(core::testing::ModeOf(file), 0600);
    conn.BeginTrans();
    conn.Execute("CREATE TABLE T (N INTEGER)");
    EXPECT_EQ(core::testing::ModeOf(file + "-journal"), 0600);
    conn.CommitTrans();
    conn.Execute("PRAGMA journal_mode = WAL");
    conn.Execute("INSERT INTO T VALUES (1)");
    EXPECT_EQ(core::testing::ModeOf(file + "-wal"), 0600);
}

// A program that must be alone on a SQLite file sees every open connection,
// of this process or another, and a desk that opens meanwhile waits for it.
TEST(ConnectionOpen, AnOpenConnectionHoldsTheDatabaseAgainstAnExclusiveLock)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("held.db");
    Connection first, second;
    first.Open("Provider=SQLite;Data Source=" + file, OpenMode::Create);
    second.Open("Provider=SQLite;Data Source=" + file);
    EXPECT_EQ(DatabaseLock::TryTake(file, DatabaseLock::Mode::Exclusive), nullptr);
    first.Close();
    EXPECT_EQ(DatabaseLock::TryTake(file, DatabaseLock::Mode::Exclusive), nullptr);
    second.Close();
    {
        const auto alone = DatabaseLock::TryTake(file, DatabaseLock::Mode::Exclusive);
        ASSERT_NE(alone, nullptr);
        EXPECT_EQ(ErrorOf([&] { first.Open("Provider=SQLite;Data Source=" + file); }), core::errors::Unspecified);
        EXPECT_FALSE(first.IsOpen());
    }
    first.Open("Provider=SQLite;Data Source=" + file);
    EXPECT_TRUE(first.IsOpen());
}

// An immediate transaction holds the write lock before its first write, so
// what it counted first cannot change under it.
TEST(ConnectionOpen, AnImmediateTransactionShutsOutOtherWritersFromItsStart)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("busy.db");
    Connection writer, other;
    writer.Open("Provider=SQLite;Data Source=" + file, OpenMode::Create);
    writer.Execute("CREATE TABLE T (N INTEGER)");
    other.Open("Provider=SQLite;Data Source=" + file);
    other.Execute("PRAGMA busy_timeout = 0");
    {
        Transaction t(writer, TransactionLock::Immediate);
        EXPECT_EQ(writer.ExecuteScalar("SELECT count(*) FROM T").ToLong(), 0);
        EXPECT_EQ(ErrorOf([&] { other.Execute("INSERT INTO T VALUES (1)"); }), errors::Locked);
        writer.Execute("INSERT INTO T VALUES (2)");
        t.Commit();
    }
    EXPECT_EQ(other.Execute("INSERT INTO T VALUES (3)"), 1);
    EXPECT_EQ(writer.ExecuteScalar("SELECT count(*) FROM T").ToLong(), 2);
}

// What an immediate transaction read stays as it read it until it writes:
// SQLite shuts the other desk's change out, PostgreSQL refuses the write
// over the row the other desk changed. Either way no change is lost.
TEST_P(ConnectionTest, WhatAnImmediateTransactionReadCannotChangeUnderItsWrite)
{
    conn.Execute("INSERT INTO Visit (Id, Pax) VALUES ('A', 1)");
    Connection other;
    other.SetCommandTimeout(1);
    other.Open(connectionString);
    const auto pax = [](Connection &c) { return c.ExecuteScalar("SELECT Pax FROM Visit WHERE Id = 'A'").ToLong(); };
    {
        Transaction t(conn, TransactionLock::Immediate);
        const qint64 read = pax(conn);
        const long otherChange = ErrorOf([&] { other.Execute("UPDATE Visit SET Pax = Pax + 1 WHERE Id = 'A'"); });
        EXPECT_EQ(pax(conn), read);
        long write = 0;
        QString said;
        try {
            conn.Execute("UPDATE Visit SET Pax = ? WHERE Id = 'A'", {read + 10});
        } catch (const core::RuntimeError &e) {
            write = e.Number();
            said = e.Description();
        }
        if (engine() == Engine::SQLite) {
            EXPECT_EQ(otherChange, errors::Locked);
            EXPECT_EQ(write, 0);
            t.Commit();
        } else {
            EXPECT_EQ(otherChange, 0);
            EXPECT_EQ(write, errors::Locked);
            EXPECT_EQ(said, "Another desk changed the rows this change read; nothing was saved. Try again.");
        }
    }
    EXPECT_EQ(pax(other), engine() == Engine::SQLite ? 11 : 2);
}

// The rule of connection.h: the rows stay, the database work ends, and a
// recordset never reaches a connection that is gone.
TEST(RecordsetDeathTest, ARecordsetNeverTouchesADestroyedConnection)
{
    QTemporaryDir dir;
    auto conn = std::make_unique<Connection>();
    conn->Open("Provider=SQLite;Data Source=" + dir.filePath("o.db"), OpenMode::Create);
    conn->Execute("CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT)");
    conn->Execute("INSERT INTO T (Name) VALUES (?)", {"kept"});
    Recordset rs;
    rs.Open("SELECT * FROM T", *conn);
    Recordset closedFirst;
    closedFirst.Open("SELECT * FROM T", *conn);
    closedFirst.Close();
    conn->Close();
    EXPECT_EQ(ErrorOf([&] { rs.Requery(); }), errors::ObjectClosed);
    conn.reset();
    EXPECT_EQ(rs.Field("Name"), core::Value("kept"));
    rs.SetField("Name", "changed");
    EXPECT_DEBUG_DEATH(ErrorOf([&] { rs.Update(); }), "connection was destroyed");
#ifdef NDEBUG
    EXPECT_EQ(ErrorOf([&] { rs.Update(); }), errors::ObjectClosed);
#endif
    rs.CancelUpdate();
    rs.Close();
}

TEST(ConnectionOpen, ThroughTheDeskDataLinkFile)
{
    QTemporaryDir dir;
    DataLink link;
    link.dataSource = "TarroDatabase.db";
    WriteDataLinkFile(dir.filePath("zw.udl"), link);
    Connection create;
    create.Open("Provider=SQLite;Data Source=" + dir.filePath("TarroDatabase.db"), OpenMode::Create);
    create.Close();
    Connection desk;
    desk.Open("file Name=" + dir.path() + "\\zw.udl");
    EXPECT_EQ(desk.engine(), Engine::SQLite);
    EXPECT_EQ(desk.ExecuteScalar("SELECT 1 + 1").ToLong(), 2);
}

// The server ends the desk's session (as a restart does) between two
// statements; pg_terminate_backend from a second connection does it at once.
class LostConnection : public testing::VisitTableTest {
protected:
    void SetUp() override
    {
        VisitTableTest::SetUp();
        if (IsSkipped())
            return;
        other.Open(connectionString);
    }
    void EndSession()
    {
        const core::Value pid = conn.ExecuteScalar("SELECT pg_backend_pid()");
        ASSERT_EQ(other.ExecuteScalar("SELECT pg_terminate_backend(?, 10000)", {pid}), core::Value(true));
    }
    qint64 count(const QString &id)
    {
        return other.ExecuteScalar("SELECT count(*) FROM Visit WHERE Id = ?", {id}).ToLong();
    }
    Connection other;
};
INSTANTIATE_TEST_SUITE_P(Server, LostConnection, ::testing::Values(Engine::PostgreSQL), testing::EngineName);

TEST_P(LostConnection, OutsideATransactionTheStatementRunsAgainOnANewSession)
{
    const QString insert = QStringLiteral("INSERT INTO Visit (Id) VALUES (?)");
    conn.Execute(insert, {"before"}); // now a prepared statement of the old session
    const core::Value firstSession = conn.ExecuteScalar("SELECT pg_backend_pid()");
    EndSession();
    EXPECT_EQ(conn.Execute(insert, {"after"}), 1);
    EXPECT_NE(conn.ExecuteScalar("SELECT pg_backend_pid()"), firstSession);
    EXPECT_EQ(count("after"), 1);

    EndSession();
    EXPECT_EQ(conn.ExecuteScalar("SELECT count(*) FROM Visit").ToLong(), 2); // unprepared
    Recordset rs;
    rs.Open("SELECT * FROM Visit ORDER BY RowId", conn);
    EndSession();
    rs.SetField("Id", "changed");
    rs.Update(); // the write-back too
    EXPECT_EQ(count("changed"), 1);
    EndSession();
    rs.Requery();
    EXPECT_EQ(rs.RecordCount(), 2);
    EndSession();
    Transaction t(conn); // and the begin of a transaction
    conn.Execute(insert, {"in transaction"});
    t.Commit();
    EXPECT_EQ(count("in transaction"), 1);
}

TEST_P(LostConnection, InsideATransactionTheErrorStands)
{
    const QString insert = QStringLiteral("INSERT INTO Visit (Id) VALUES (?)");
    conn.BeginTrans();
    conn.Execute(insert, {"lost"});
    EndSession();
    try {
        conn.Execute(insert, {"lost too"});
        ADD_FAILURE() << "the statement ran";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), core::errors::Unspecified);
        EXPECT_TRUE(e.Description().contains("lost")) << e.Description().toStdString();
    }
    EXPECT_TRUE(conn.InTransaction());
    conn.RollbackTrans(); // the server dropped it already: no error
    EXPECT_EQ(count("lost"), 0);

    {
        Transaction t(conn);
        conn.Execute(insert, {"lost"});
        EndSession();
        EXPECT_EQ(ErrorOf([&] { t.Commit(); }), core::errors::Unspecified);
    }
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_EQ(conn.Execute(insert, {"next"}), 1); // outside it, on a new session
    EXPECT_EQ(count("lost"), 0);
    EXPECT_EQ(count("next"), 1);
}

// The connection goes after the server has done a statement: a proxy drops
// the server's answer with the connection. Nothing that changes a row is
// sent twice; only reads are.
class LostAnswer : public testing::VisitTableTest {
protected:
    void SetUp() override
    {
        VisitTableTest::SetUp();
        if (IsSkipped())
            return;
        conn.Execute("CREATE UNIQUE INDEX ix_visit_id ON Visit (Id)");
        proxy = std::make_unique<testing::TcpProxy>(connectionString);
        desk.Open(proxy->ProxyConnectionString());
    }
    qint64 Rows(const QString &id)
    {
        return conn.ExecuteScalar("SELECT count(*) FROM Visit WHERE Id = ?", {id}).ToLong();
    }
    std::unique_ptr<testing::TcpProxy> proxy;
    Connection desk;
};
INSTANTIATE_TEST_SUITE_P(Server, LostAnswer, ::testing::Values(Engine::PostgreSQL), testing::EngineName);

TEST_P(LostAnswer, AChangeIsNeverRunTwiceAndItsOutcomeIsSaidUnknown)
{
    const QString insert = QStringLiteral("INSERT INTO Visit (Id) VALUES (?)");
    desk.Execute(insert, {"read back"});
    Recordset rs;
    rs.Open("SELECT * FROM Visit WHERE Id = 'read back'", desk);
    rs.SetField("Pax", 1);
    rs.Update(); // the table's key is known from here on
    const struct {
        const char *name;
        std::function<void()> change;
        QString stored; // the Id that the server keeps once
    } cases[] = {
        {"insert", [&] { desk.Execute(insert, {"insert"}); }, "insert"},
        {"insert returning its key", [&] { desk.InsertReturningKey(insert, {"keyed"}, "RowId"); }, "keyed"},
        {"unprepared insert", [&] { desk.Execute("INSERT INTO Visit (Id) VALUES ('plain')"); }, "plain"},
        {"row write-back",
         [&] {
             rs.SetField("Id", "written back");
             rs.Update();
         },
         "written back"},
        {"commit",
         [&] {
             desk.BeginTrans(); // its answer lost too: it has begun nothing, and is sent again
             desk.Execute(insert, {"committed"});
             proxy->DropAnswers(1);
             desk.CommitTrans();
         },
         "committed"},
    };
    const int drops = int(std::size(cases)) + 1;
    for (const auto &c : cases) {
        desk.ExecuteScalar("SELECT 1"); // a new session after the last loss
        proxy->DropAnswers(1);
        try {
            c.change();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), errors::OutcomeUnknown) << c.name << ": " << e.Description().toStdString();
            EXPECT_TRUE(e.Description().contains("may have saved")) << e.Description().toStdString();
        }
        if (desk.InTransaction())
            desk.RollbackTrans();
        EXPECT_EQ(Rows(c.stored), 1) << c.name;
    }
    EXPECT_EQ(proxy->Dropped(), drops);

    // The next statement finds the session gone before it is sent and runs
    // once on a new one; a read whose answer is lost is simply read again.
    EXPECT_EQ(desk.Execute(insert, {"after"}), 1);
    desk.ExecuteScalar("SELECT 1");
    proxy->DropAnswers(1);
    EXPECT_EQ(desk.ExecuteScalar("SELECT count(*) FROM Visit WHERE Id = ?", {"after"}).ToLong(), 1);
    proxy->DropAnswers(1);
    rs.Requery();
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(proxy->Dropped(), drops + 2);
}

// A recordset's write whose answer is lost, the server having kept it: the
// lookup finds it and the copy takes it as done, as after a success (no edit
// left, the row as written, a deleted row gone); a lookup that does not find
// it leaves the edit for the caller to cancel.
TEST_P(LostAnswer, ARecordsetWriteTheServerKeptIsTakenAsDone)
{
    Recordset rs;
    rs.Open("SELECT * FROM Visit ORDER BY Id", desk);
    rs.AddNew();
    rs.SetField("Id", "A1");
    rs.Update(); // the table's key is known from here on
    const auto holds = [&](const QString &id) { return Rows(id) == 1; };
    const struct {
        const char *name;
        std::function<void()> write; // the write, its answer lost
        std::function<bool()> done;  // the copy as after a success
    } cases[] = {
        {"new row",
         [&] {
             rs.AddNew();
             rs.SetField("Id", "B2");
             rs.SetField("Pax", 2);
             UpdatedOrLookedUp(
                 rs, [&] { return holds("B2"); }, "visit");
         },
         [&] { return rs.RecordCount() == 2 && rs.Field("Id") == core::Value("B2") && rs.Field("Pax").ToLong() == 2; }},
        {"edit",
         [&] {
             rs.MoveFirst();
             rs.SetField("Name", "Ann");
             UpdatedOrLookedUp(
                 rs, [&] { return Rows("A1") == 1; }, "visit");
         },
         [&] { return rs.Field("Name") == core::Value("Ann"); }},
        {"delete",
         [&] {
             rs.MoveFirst();
             DeletedOrLookedUp(
                 rs, [&] { return Rows("A1") == 0; }, "visit");
         },
         [&] {
             rs.MoveNext();
             return rs.RecordCount() == 1 && rs.Field("Id") == core::Value("B2");
         }},
    };
    for (const auto &c : cases) {
        desk.ExecuteScalar("SELECT 1"); // a new session after the last loss
        const int dropped = proxy->Dropped();
        proxy->DropAnswers(1);
        EXPECT_EQ(ErrorOf(c.write), 0) << c.name;
        EXPECT_EQ(proxy->Dropped(), dropped + 1) << c.name;
        EXPECT_FALSE(rs.EditInProgress()) << c.name;
        EXPECT_TRUE(c.done()) << c.name;
    }
    // The new row's AutoNumber is the server's: the copy has it once it is
    // read again, and writes the row by it.
    EXPECT_TRUE(rs.Field("RowId").IsNull());
    rs.Requery();
    EXPECT_FALSE(rs.Field("RowId").IsNull());
    rs.SetField("Pax", 3);
    rs.Update();
    EXPECT_EQ(conn.ExecuteScalar("SELECT Pax FROM Visit WHERE Id = 'B2'").ToLong(), 3);

    desk.ExecuteScalar("SELECT 1");
    proxy->DropAnswers(1);
    rs.SetField("Name", "Bob");
    try {
        UpdatedOrLookedUp(
            rs, [] { return false; }, "visit");
        ADD_FAILURE() << "no error";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), errors::OutcomeUnknown);
        EXPECT_TRUE(e.Description().contains("it was not stored")) << e.Description().toStdString();
    }
    EXPECT_TRUE(rs.EditInProgress());
    rs.CancelUpdate();
}

// A keyed browse's write whose answer is lost, the server having kept it
// (the record windows browse and write so): the browse goes on as after a
// success, standing on the row as written, a value emptied included.
TEST_P(LostAnswer, AKeyedBrowsesWriteTheServerKeptIsTakenAsDone)
{
    KeyedCursor rows;
    rows.Open(desk, "Visit", {"RowId", "Id", "Name", "Pax"}, "Id");
    rows.Add({{"Id", "A1"}, {"Name", "Ann"}}); // the table's key is known from here on
    const auto stored = [&](const char *id) {
        Recordset rs;
        rs.Open("SELECT Name, Pax FROM Visit WHERE Id = ?", {QString::fromLatin1(id)}, conn);
        return rs.Eof() ? QString("none") : rs.Field("Name").ToString() + "/" + rs.Field("Pax").ToString();
    };
    const struct {
        const char *name;
        std::function<void()> write; // its answer lost
        std::function<bool()> done;  // the browse and the table as after a success
    } cases[] = {
        {"add",
         [&] {
             rows.Add({{"Id", "B2"}, {"Name", "Bob"}, {"Pax", 2}});
         },
         [&] { return rows.Field("Id") == core::Value("B2") && stored("B2") == "Bob/2"; }},
        {"update",
         [&] {
             rows.UpdateCurrent({{"Name", core::Value()}, {"Pax", 3}});
         },
         [&] { return rows.Field("Name").IsNull() && stored("B2") == "/3"; }},
        {"delete", [&] { rows.DeleteCurrent(); },
         [&] {
             rows.MoveFirst();
             return stored("B2") == "none" && rows.Field("Id") == core::Value("A1");
         }},
    };
    for (const auto &c : cases) {
        desk.ExecuteScalar("SELECT 1"); // a new session after the last loss
        const int dropped = proxy->Dropped();
        proxy->DropAnswers(1);
        EXPECT_EQ(ErrorOf(c.write), 0) << c.name;
        EXPECT_EQ(proxy->Dropped(), dropped + 1) << c.name;
        EXPECT_TRUE(c.done()) << c.name;
    }
}

// Break punches one after another into a table without a key, each answer
// lost: every one is stored once and reported, none twice.
TEST_P(LostAnswer, ManyInsertsEachStoredOnce)
{
    CreateTable("Punch", {{"EmpNo", testing::Column::Text}, {"N", testing::Column::Integer}});
    constexpr int punches = 30;
    int reported = 0;
    for (int i = 0; i < punches; ++i) {
        desk.ExecuteScalar("SELECT 1");
        proxy->DropAnswers(1);
        if (ErrorOf([&] {
                desk.Execute("INSERT INTO Punch (EmpNo, N) VALUES (?, ?)", {"E01", i});
            }) == errors::OutcomeUnknown)
            ++reported;
    }
    EXPECT_EQ(reported, punches);
    EXPECT_EQ(conn.ExecuteScalar("SELECT count(*) FROM Punch").ToLong(), punches);
    EXPECT_EQ(conn.ExecuteScalar("SELECT count(DISTINCT N) FROM Punch").ToLong(), punches);
}

// A server that stops answering while the connection stays open (nothing
// the kernel would notice): the client cuts the wait a few seconds after the
// command timeout, and the desk can go on once the server is back.
TEST_P(LostAnswer, ASilentServerIsWaitedForOnlySoLong)
{
    Connection impatient;
    impatient.SetCommandTimeout(1);
    impatient.Open(proxy->ProxyConnectionString());
    const QString insert = QStringLiteral("INSERT INTO Visit (Id) VALUES (?)");
    impatient.Execute(insert, {"before"});
    const struct {
        const char *name;
        std::function<void()> call;
        long number;
    } cases[] = {
        {"change",
         [&] {
             proxy->Freeze(true);
             impatient.Execute(insert, {"silent"});
         },
         errors::OutcomeUnknown},
        {"read",
         [&] {
             proxy->Freeze(true);
             impatient.ExecuteScalar("SELECT count(*) FROM Visit");
         },
         core::errors::Unspecified},
        {"commit",
         [&] {
             impatient.BeginTrans();
             impatient.Execute(insert, {"in transaction"});
             proxy->Freeze(true);
             impatient.CommitTrans();
         },
         errors::OutcomeUnknown},
    };
    for (const auto &c : cases) {
        QElapsedTimer waited;
        waited.start();
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), c.number) << c.name;
            EXPECT_TRUE(e.Description().startsWith("The database server did not answer within 6 seconds"))
                << e.Description().toStdString();
        }
        EXPECT_LT(waited.elapsed(), 60000) << c.name;
        if (impatient.InTransaction())
            impatient.RollbackTrans();
        proxy->Freeze(false);
        EXPECT_EQ(impatient.Execute(insert, {QString("after ") + c.name}), 1);
    }
}

// The server's bounds come from the command timeout as the session opens.
TEST_P(LostConnection, TheServerBoundsTheSessionsWaits)
{
    EXPECT_EQ(conn.ExecuteScalar("SHOW statement_timeout").ToString(), "30s");
    EXPECT_EQ(conn.ExecuteScalar("SHOW lock_timeout").ToString(), "10s");
    Connection patient;
    patient.SetCommandTimeout(8);
    EXPECT_EQ(patient.CommandTimeout(), 8);
    patient.Open(connectionString);
    EXPECT_EQ(patient.ExecuteScalar("SHOW statement_timeout").ToString(), "8s");
    EXPECT_EQ(patient.ExecuteScalar("SHOW lock_timeout").ToString(), "4s");
    // The shortest timeout still bounds the lock wait (0 would turn it off).
    Connection impatient;
    impatient.SetCommandTimeout(1);
    impatient.Open(connectionString);
    EXPECT_EQ(impatient.ExecuteScalar("SHOW lock_timeout").ToString(), "500ms");
}

// The server bounds its own waits: a lock another desk holds, or a
// statement that runs too long.
TEST_P(ConnectionTest, AWaitForAnotherDeskEndsLockedWithNothingSaved)
{
    conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {"held"});
    Connection other;
    other.SetCommandTimeout(4); // locks waited for 2 s
    other.Open(connectionString);
    {
        Transaction holding(conn);
        conn.Execute("UPDATE Visit SET Pax = 1 WHERE Id = ?", {"held"});
        try {
            Transaction t(other);
            other.Execute("UPDATE Visit SET Pax = 2 WHERE Id = ?", {"held"});
            t.Commit();
            ADD_FAILURE() << "no wait";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), errors::Locked);
            EXPECT_EQ(e.Description().toStdString(),
                      engine() == Engine::SQLite
                          ? "The database is in use by another desk and stayed locked for 2 "
                            "seconds; nothing was saved. Try again."
                          : "Another desk held the rows this change needs for more than 2 seconds; "
                            "nothing was saved. Try again.");
        }
        holding.Commit();
    }
    EXPECT_EQ(other.Execute("UPDATE Visit SET Pax = 2 WHERE Id = ?", {"held"}), 1);
    if (engine() == Engine::PostgreSQL) {
        try {
            other.ExecuteScalar("SELECT pg_sleep(6)");
            ADD_FAILURE() << "no statement bound";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), errors::Locked);
            EXPECT_EQ(e.Description().toStdString(), "The database server took more than 4 seconds over this step and "
                                                     "stopped it; nothing was saved. Try again.");
        }
    }
}

// A server that asks for a password: the role calvane_password logs in by
// password only on the test cluster (pg_cluster.sh); its password is made
// here, at random.
class ServerPassword : public testing::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        password = QString::number(QRandomGenerator::global()->generate64(), 16);
        admin.Open(connectionString);
        admin.Execute("DROP ROLE IF EXISTS calvane_password");
        admin.Execute("CREATE ROLE calvane_password LOGIN PASSWORD '" + password + "'");
        link = ParseInitString(connectionString, {});
        link.user = "calvane_password";
    }
    void TearDown() override
    {
        if (admin.IsOpen())
            admin.Execute("DROP ROLE IF EXISTS calvane_password");
        admin.Close();
        EngineTest::TearDown();
    }
    // The description of a failed Open, "" when it opens.
    QString OpenFailure()
    {
        Connection c;
        try {
            c.Open(FormatInitString(link));
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), core::errors::Unspecified);
            return e.Description();
        }
        return {};
    }
    QString password;
    DataLink link;
    Connection admin;
};
INSTANTIATE_TEST_SUITE_P(Server, ServerPassword, ::testing::Values(Engine::PostgreSQL), testing::EngineName);

TEST_P(ServerPassword, ComesFromThePasswordFileOrPgpasswordAndIsNeverShown)
{
    const QString passFile = folder.filePath("pgpass");
    const core::testing::EnvVar file("PGPASSFILE", QFile::encodeName(passFile));
    {
        const core::testing::EnvVar none("PGPASSWORD", QByteArray());
        EXPECT_EQ(OpenFailure(), "The database server asks for a password; none is given in the PostgreSQL "
                                 "password file or PGPASSWORD.");
    }
    {
        const core::testing::EnvVar right("PGPASSWORD", password.toUtf8());
        EXPECT_EQ(OpenFailure(), "");
    }
    {
        const core::testing::EnvVar wrong("PGPASSWORD", "wrong-" + password.toUtf8());
        const QString failure = OpenFailure();
        EXPECT_FALSE(failure.isEmpty());
        EXPECT_FALSE(failure.contains(password)) << failure.toStdString();
    }
    QFile pgpass(passFile);
    ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
    pgpass.write(QStringLiteral("%1:%2:*:calvane_password:%3\n").arg(link.host).arg(link.port).arg(password).toUtf8());
    pgpass.close();
    ASSERT_TRUE(pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    const core::testing::EnvVar none("PGPASSWORD", QByteArray());
    EXPECT_EQ(OpenFailure(), "");
}

} // namespace
} // namespace db
