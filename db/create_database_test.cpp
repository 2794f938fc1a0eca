/*
 * Checks creation and upgrade by running them on a database and then querying it or inserting rows
 * that must be refused. The tests are instantiated for both engines, SQLite and PostgreSQL, and
 * use the fixture's connection. Each one begins with Create, which needs a database without these
 * tables. The upgrade tests then drop indexes or columns to turn the new database back into an
 * older one, call UpgradeDatabase and look at what changed and what stayed.
 */
#include "db/create_database.h"
#include "db/schema.h"
#include "db/schema_ddl.h"

#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"
#include "platform/crypto/password_hash.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"
#include "platform/db/testing/engine_fixture.h"

#include <gtest/gtest.h>

namespace schema {
namespace {

using core::testing::ErrorOf;

// A fixed day gives the same demonstration dates on every run. 2024 is a leap year, so the day
// before is 29 February.
const QDate Today(2024, 3, 1);

class CreatedDatabase : public db::testing::EngineTest {
protected:
    void Create(bool demoRows = false) { CreateDatabase(conn, {"s3cret pass", demoRows, Today}); }

    // Reads the first value of the result as a number, so it also serves for a query that selects
    // one numeric column instead of a count.
    qint64 Count(const QString &sql, const db::Params &params = {}) { return conn.ExecuteScalar(sql, params).ToLong(); }

    // The plan the engine chooses for a query, as one text. The query holds
    // no parameters: PostgreSQL cannot prepare an EXPLAIN.
    QString Plan(const QString &query)
    {
        const bool lite = engine() == db::Engine::SQLite;
        // The setting lasts for the session, so later queries on this connection are planned with
        // it too.
        if (!lite)
            conn.Execute("SET enable_seqscan = off"); // a tiny table would be scanned anyway
        db::Recordset plan;
        plan.Open((lite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + query, conn, db::CursorType::ForwardOnly,
                  db::LockType::ReadOnly);
        QString text;
        // SQLite gives several columns with the readable step in the last one, and PostgreSQL
        // gives a single column, so the last field serves both.
        for (; !plan.Eof(); plan.MoveNext())
            text += plan.Field(plan.FieldCount() - 1).ToString() + '\n';
        return text;
    }

    qint64 ColumnCount(std::string_view table, std::string_view column)
    {
        // PostgreSQL keeps unquoted names in lower case, hence lower() on both parameters, and
        // current_schema() leaves out tables of the same name elsewhere. SQLite keeps names as
        // written, so there the column's spelling has to match exactly.
        const QString sql = engine() == db::Engine::SQLite
                                ? "SELECT count(*) FROM pragma_table_info(?) WHERE name = ?"
                                : "SELECT count(*) FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() AND table_name = lower(?) "
                                  "AND column_name = lower(?)";
        return Count(sql, {QString::fromLatin1(table.data(), qsizetype(table.size())),
                           QString::fromLatin1(column.data(), qsizetype(column.size()))});
    }
};

TEST_P(CreatedDatabase, HasEveryTableAndColumn)
{
    Create();
    for (const Table &t : Tables())
        for (const Column &c : t.columns)
            EXPECT_EQ(ColumnCount(t.name, c.name), 1) << t.name << '.' << c.name;
}

TEST_P(CreatedDatabase, TextComparesAndKeysIgnoreCase)
{
    Create();
    conn.Execute("INSERT INTO Master (Id, Name) VALUES (?, ?)", {"abc", "Someone"});
    // The upper-case key has to find the row stored as abc, and further down it has to clash with
    // it: comparison and uniqueness must follow the same rule, or one person could be entered
    // twice.
    EXPECT_EQ(Count("SELECT count(*) FROM Master WHERE Id = ?", {"ABC"}), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM master WHERE name = ?", {"SOMEONE"}), 1);
    EXPECT_THROW(conn.Execute("INSERT INTO Master (Id) VALUES (?)", {"ABC"}), core::RuntimeError);
    conn.Execute("INSERT INTO preVisitorCategory (Visitor_Category) VALUES (?)", {"guest"});
    EXPECT_THROW(conn.Execute("INSERT INTO preVisitorCategory (Visitor_Category) VALUES (?)", {"GUEST"}),
                 core::RuntimeError);
}

TEST_P(CreatedDatabase, TwelveCharacterLookupFindsLongerIdsThroughItsIndex)
{
    Create();
    conn.Execute("INSERT INTO Master (Id) VALUES (?)", {"abc123456789-2"});
    // This number differs from the one looked up only in its twelfth character, 0 instead of 9, so
    // the lookup must pass it over. The other row agrees in all twelve and differs only by the
    // "-2" after them.
    conn.Execute("INSERT INTO Master (Id) VALUES (?)", {"abc123456780"});
    const QString lookup = "SELECT Id FROM Master WHERE {first12(Id)} = {first12(?)}";
    EXPECT_EQ(conn.ExecuteScalar(lookup, {"ABC123456789"}).ToString(), "abc123456789-2");
    // An index on an expression is used only when the query holds the same expression, so a
    // correct result alone would not show that the index helps. Plan takes no parameters, so the
    // number goes in as a quoted literal.
    const QString plan = Plan("SELECT Id FROM Master WHERE {first12(Id)} = " +
                              conn.dialect().First12("'ABC123456789'"));
    EXPECT_TRUE(plan.contains("ix_master_id_12", Qt::CaseInsensitive)) << plan.toStdString();
}

TEST_P(CreatedDatabase, YesNoDefaultsToNoAndRefusesNull)
{
    Create();
    conn.Execute("INSERT INTO preVisitorCategory (Visitor_Category) VALUES (?)", {"GUEST"});
    // Count returns the flag itself here, and 0 is no.
    EXPECT_EQ(Count("SELECT TrainingFlag FROM preVisitorCategory WHERE Visitor_Category = ?", {"GUEST"}), 0);
    // An explicit null bypasses the default, so the refusal has to come from the column's own
    // constraint.
    EXPECT_THROW(conn.Execute("INSERT INTO preVisitorCategory (Visitor_Category, TrainingFlag) VALUES (?, ?)",
                              {"OTHER", nullptr}),
                 core::RuntimeError);
}

TEST_P(CreatedDatabase, AutoNumberAscendsAndIsNeverReused)
{
    Create();
    const QString insert = "INSERT INTO Appointment (Flag, DATEIN, timein) VALUES (?, ?, ?)";
    const db::Params row{"F", Today, QTime(10, 0)};
    const qint64 first = conn.InsertReturningKey(insert, row, "ID");
    const qint64 second = conn.InsertReturningKey(insert, row, "ID");
    // Deleting the highest number is the hard case: a plain SQLite row id is the largest one
    // present plus one and would be given out again. If the first two are 1 and 2, the next must
    // be at least 3, although only 1 is left.
    conn.Execute("DELETE FROM Appointment WHERE ID = ?", {second});
    const qint64 third = conn.InsertReturningKey(insert, row, "ID");
    EXPECT_LT(first, second);
    EXPECT_GT(third, second);
}

TEST_P(CreatedDatabase, DeliversTrackingCodesAndHashedAdminAccount)
{
    Create();
    EXPECT_EQ(conn.ExecuteScalar("SELECT TrackingDesc FROM Tracking WHERE TrackingCode = ?", {"1"}).ToString(),
              "Break");
    EXPECT_EQ(conn.ExecuteScalar("SELECT TrackingDesc FROM Tracking WHERE TrackingCode = ?", {"2"}).ToString(),
              "Exit Permit");

    db::Recordset admin;
    admin.Open("SELECT * FROM Passwords", conn);
    // The fields below come from the current row, so the test stops here unless there is exactly
    // one account.
    ASSERT_EQ(admin.RecordCount(), 1);
    EXPECT_EQ(admin.Field("user_id").ToString(), "ADMIN");
    EXPECT_EQ(admin.Field("user_name").ToString(), "Administrator");
    EXPECT_EQ(admin.Field("user_level").ToLong(), 1);
    EXPECT_TRUE(admin.Field("usrModify").ToBool());
    EXPECT_TRUE(admin.Field("usrDelete").ToBool());
    const QString stored = admin.Field("user_Password").ToString();
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_TRUE(crypto::VerifyPassword("s3cret pass", stored));
    // Text columns ignore case, but the password must not: the same letters in upper case have to
    // fail.
    EXPECT_FALSE(crypto::VerifyPassword("S3CRET PASS", stored));
}

TEST_P(CreatedDatabase, DemoRowsHoldAnOverstayAndATodayVisit)
{
    Create(true);
    const QString visitsOn = "SELECT count(*) FROM Registration WHERE DATEIN = ?";
    EXPECT_EQ(Count(visitsOn, {Today.addDays(-1)}), 1);
    EXPECT_EQ(Count(visitsOn, {Today}), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM RegistrationOut"), 1);
    // Alice and Bruno have one open visit each, which makes 2. A visit whose number is not in
    // Master would drop out of the join and lower the count.
    EXPECT_EQ(Count("SELECT count(*) FROM Master m JOIN Registration r ON r.Id = m.Id"), 2);
    EXPECT_GE(Count("SELECT count(*) FROM Badge"), 3);
    EXPECT_GE(Count("SELECT count(*) FROM Department"), 1);
    EXPECT_GE(Count("SELECT count(*) FROM preVisitorCategory"), 1);
    // Carla's entry has PURGE N and counts; Bruno's has Y, as it was released.
    EXPECT_EQ(Count("SELECT count(*) FROM BlackListed b JOIN Master m ON m.Id = b.Id WHERE PURGE = 'N'"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM SafetyTraining WHERE STExpiryDate < ?", {Today}), 1);
    // Two appointments carry flag F, but Alice's is for tomorrow, and Bruno's of today carries T.
    // That leaves the one at 10:30 today.
    EXPECT_EQ(Count("SELECT count(*) FROM Appointment WHERE Flag = 'F' AND DATEIN = ?", {Today}), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM preDeviceSetup WHERE DeviceActivation = 1 AND COMPort = 'USB'"), 1);
}

// Two desks on one database cannot put one badge on two visitors, nor one
// visitor on site twice, whichever checks the other.
TEST_P(CreatedDatabase, TheVisitsOnSiteHoldEachBadgeAndEachVisitorOnce)
{
    Create();
    const QString visit = "INSERT INTO Registration (Id, Badge, DATEIN, timein) VALUES (?, ?, ?, ?)";
    conn.Execute(visit, {"800101015555", "V01", Today, QTime(9, 0)});
    // Another visitor with v01 while V01 is out: the badge clashes whatever its letter case.
    EXPECT_EQ(ErrorOf([&] {
                  conn.Execute(visit, {"900202026666", "v01", Today, QTime(9, 5)});
              }),
              db::errors::DuplicateKey);
    // The number has sixteen characters, but its first twelve, 800101015555, are those of the
    // visitor already on site. Badge V02 is free, so the number is the only thing that can clash.
    EXPECT_EQ(ErrorOf([&] {
                  conn.Execute(visit, {"8001010155551234", "V02", Today, QTime(9, 5)});
              }),
              db::errors::DuplicateKey);
    // Uses the number and the badge of the two refused inserts, so it also shows that neither left
    // a row behind.
    conn.Execute(visit, {"900202026666", "V02", Today, QTime(9, 5)});
}

// A database an earlier version made, with those two indexes plain.
void MakeIndexesPlain(db::Connection &conn)
{
    // Both unique indexes go, but only the badge one is made again, without UNIQUE. The upgrade
    // thus meets one index that is there but plain and one that is absent.
    for (const char *index : {"ix_Registration_Badge", "ix_Registration_Id_12"})
        conn.Execute(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
    conn.Execute("CREATE INDEX ix_Registration_Badge ON Registration (Badge)");
}

TEST_P(CreatedDatabase, UpgradeMakesTheIndexesOfAnEarlierVersionUnique)
{
    Create();
    MakeIndexesPlain(conn);
    const QString visit = "INSERT INTO Registration (Id, Badge, DATEIN, timein) VALUES (?, ?, ?, ?)";
    // A single visit breaks no rule, so the unique indexes can be made while the table holds a
    // row, and that row must survive.
    conn.Execute(visit, {"800101015555", "V01", Today, QTime(9, 0)});
    UpgradeDatabase(conn);
    EXPECT_EQ(ErrorOf([&] {
                  conn.Execute(visit, {"900202026666", "V01", Today, QTime(9, 5)});
              }),
              db::errors::DuplicateKey);
    EXPECT_EQ(ErrorOf([&] {
                  conn.Execute(visit, {"8001010155551234", "V02", Today, QTime(9, 5)});
              }),
              db::errors::DuplicateKey);
    // Once more changes nothing.
    UpgradeDatabase(conn);
    EXPECT_EQ(Count("SELECT count(*) FROM Registration"), 1);
}

TEST_P(CreatedDatabase, UpgradeRefusesVisitsThatShareABadgeAndChangesNothing)
{
    Create();
    MakeIndexesPlain(conn);
    const QString visit = "INSERT INTO Registration (Id, Badge, DATEIN, timein) VALUES (?, ?, ?, ?)";
    conn.Execute(visit, {"800101015555", "V01", Today, QTime(9, 0)});
    // The plain index lets the second V01 in; this pair is what makes the unique index impossible.
    conn.Execute(visit, {"900202026666", "V01", Today, QTime(9, 5)});
    try {
        UpgradeDatabase(conn);
        FAIL() << "upgraded";
    } catch (const core::RuntimeError &e) {
        // The engine's DuplicateKey must arrive as Unspecified, with a text that tells the user
        // what to correct.
        EXPECT_EQ(e.Number(), core::errors::Unspecified);
        EXPECT_TRUE(e.Description().contains("one badge")) << e.Description().toStdString();
    }
    // The earlier plain indexes are still there.
    EXPECT_NE(Plan("SELECT Id FROM Registration WHERE Badge = 'V01'")
                  .indexOf("ix_Registration_Badge", 0, Qt::CaseInsensitive),
              -1);
}

// An earlier database gets the black list's rule of one entry in force an
// identity number; while two such entries stand, it is refused unchanged.
TEST_P(CreatedDatabase, UpgradeAddsTheRuleOfOneBlackListEntryInForce)
{
    Create();
    conn.Execute("DROP INDEX ix_BlackListed_Id_where");
    const QString entry = "INSERT INTO BlackListed (Id, PURGE, dateblk, TIMEBLK) VALUES (?, ?, ?, ?)";
    conn.Execute(entry, {"800101015555", "N", Today, QTime(9, 0)});
    // With the index dropped, a second entry in force for the same number goes in, and the upgrade
    // then has to refuse.
    conn.Execute(entry, {"800101015555", "N", Today, QTime(9, 5)});
    try {
        UpgradeDatabase(conn);
        FAIL() << "upgraded";
    } catch (const core::RuntimeError &e) {
        EXPECT_TRUE(e.Description().contains("black-list")) << e.Description().toStdString();
    }
    // The time tells the two entries apart. Releasing the one of 9:00 leaves only that of 9:05 in
    // force, so the next upgrade can make the index.
    conn.Execute("UPDATE BlackListed SET PURGE = 'Y' WHERE TIMEBLK = ?", {QTime(9, 0)});
    UpgradeDatabase(conn);
    EXPECT_EQ(ErrorOf([&] {
                  conn.Execute(entry, {"800101015555", "N", Today, QTime(9, 10)});
              }),
              db::errors::DuplicateKey);
    // Released entries are not counted, and the rule ignores letter case.
    conn.Execute(entry, {"800101015555", "Y", Today, QTime(9, 15)});
    EXPECT_EQ(ErrorOf([&] {
                  conn.Execute(entry, {"800101015555", "n", Today, QTime(9, 20)});
              }),
              db::errors::DuplicateKey);
}

// A failure at any step of the creation leaves no table behind.
TEST_P(CreatedDatabase, FailureAtAnyStepLeavesNothing)
{
    // Fails the first call, then the second, and so on. Once n is past the last call nothing
    // fires, the creation runs to its end and the loop stops, so statements added to the creation
    // later are covered without a number to adjust here.
    for (int n = 1;; ++n) {
        bool fired = false;
        {
            // The inner block ends this object's life before the check below, so that the check's
            // own query does not run under it.
            db::testing::FailNthCall failure(n);
            try {
                Create(true);
            } catch (const core::RuntimeError &) {
            }
            fired = failure.Fired();
        }
        if (!fired)
            break;
        // The query must fail because the table is gone. The next round depends on that too, as
        // creation cannot run over tables left behind.
        EXPECT_THROW(conn.ExecuteScalar("SELECT count(*) FROM Tracking"), core::RuntimeError)
            << "after failing call " << n;
    }
    // The last round had no failure, so the whole database now stands, with its one account.
    EXPECT_EQ(Count("SELECT count(*) FROM Passwords"), 1);
}

// An archive made before the visit's Person, the appointment's details and
// both keys were archived: the upgrade adds them, empty, and keeps the rows
// archived without them.
TEST_P(CreatedDatabase, UpgradeAddsTheColumnsAnEarlierVersionLacked)
{
    Create();
    const std::vector<std::pair<const char *, const char *>> added{
        {"ARCHREG", "Person"},        {"ARCHREG", "OutRowId"},   {"ARCHAPP", "HP"},           {"ARCHAPP", "Department"},
        {"ARCHAPP", "PersonToVisit"}, {"ARCHAPP", "ApmtRemark"}, {"ARCHAPP", "AppointmentID"}};
    // Table and column names cannot be bound as parameters, so they are put into the statement
    // text.
    for (const auto &[table, column] : added)
        conn.Execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(table), QLatin1String(column)));
    // This row is stored while the columns are missing, so after the upgrade it must be there with
    // nulls in them.
    conn.Execute("INSERT INTO ARCHREG (Id, DATEOUT) VALUES (?, ?)", {"800101015555", Today});
    UpgradeDatabase(conn);
    for (const auto &[table, column] : added)
        EXPECT_EQ(ColumnCount(table, column), 1) << table << '.' << column;
    EXPECT_EQ(
        Count("SELECT count(*) FROM ARCHREG WHERE Id = ? AND Person IS NULL AND OutRowId IS NULL", {"800101015555"}),
        1);
    // Real values make a second change visible: a column dropped and added again would come back
    // null. The count below finds Host by host because text compares without case.
    conn.Execute("UPDATE ARCHREG SET Person = ?, OutRowId = ?", {"Host", 7});
    // Once more changes nothing.
    UpgradeDatabase(conn);
    EXPECT_EQ(Count("SELECT count(*) FROM ARCHREG WHERE Person = ? AND OutRowId = ?", {"host", 7}), 1);
}

CALVANE_BOTH_ENGINES(CreatedDatabase);

} // namespace
} // namespace schema
