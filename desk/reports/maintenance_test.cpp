/*
 * Exercises purging, archiving and restoring appointments, black list rows and finished visits,
 * both by calling the record service directly and by driving the range windows. The base fixture
 * writes a small set of rows on three days, and ranges are given as day offsets from one fixed
 * date. A derived fixture swaps the visits for eight on five days, so that a run splits into
 * batches. Results are judged by comparing table contents before and after a run. Failures come
 * from a counter that fails the nth database call and from triggers, after which rows must be
 * either where they were or moved whole.
 */
#include "desk/records/archive_records.h"
#include "desk/reports/frm_maintenance.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"
#include "desk/testing/scratch_database.h"

#include "platform/core/clock.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"
#include "platform/forms/testing.h"

#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace desk::reports {
namespace {

using desk::testing::Box;
using desk::testing::Row;
using forms::testing::Click;

// Day 0 of the offsets used below: offset 1 is 2 Feb 2026, and the messages expected of a lost
// COMMIT spell these dates out.
const QDate Day(2026, 2, 1);

// Holds, for each of the days 0 to 2, one appointment with flag T and one with F, one black list
// row with PURGE Y and one with N, and one visit. That makes 6, 6 and 3 rows, and the counts
// expected in the tests follow from them.
class MaintenanceTest : public desk::testing::DeskTest {
protected:
    MaintenanceTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        // The base set-up comes first, because the rows below are written to the database it
        // prepares.
        DeskTest::SetUp();
        // The windows are run as a level 1 user; a test that wants a refusal lowers this itself.
        CurrentSession().CurrentUserLevel = "1";
        for (int d = 0; d < 3; ++d) {
            for (const char *flag : {"T", "F"})
                Row("Appointment")
                    .Set("Name", QString("N%1%2").arg(d).arg(flag))
                    .Set("Company", "O'Hara")
                    .Set("Flag", flag)
                    .Set("DATEIN", Day.addDays(d))
                    .Set("timein", QTime(9, d))
                    .Set("PersonToVisit", "Host")
                    .Set("Trigger", "E")
                    .Set("KeyedBy", "ADMIN")
                    .Insert();
            for (const char *purge : {"Y", "N"})
                desk::testing::BlackListedRow(QString("B%1%2").arg(d).arg(purge))
                    .Set("PURGE", purge)
                    .Set("dateblk", Day.addDays(d))
                    .Set("Action", "Barred")
                    .Set("DateRelease", Day.addDays(9))
                    .Set("KeyedBy", "ADMIN")
                    .Insert();
            // The check-in day is one before the check-out day, so a range tells the two apart: V1
            // came in on day 0 and left on day 1, while V2 came in on day 1.
            desk::testing::RegistrationOutRow(QString("V%1").arg(d), Day.addDays(d - 1), Day.addDays(d))
                .Set("Person", "Host")
                .Set("KeyedOutBy", "GUARD")
                .Set("CompanyName", "Acme")
                .Insert();
        }
    }
    // The rows of a table, each as its values without its row key, sorted.
    static QStringList Rows(const QString &table, const QStringList &without = {"RowId"})
    {
        db::Recordset rs;
        rs.Open("SELECT * FROM " + table, {}, DbConnection());
        QStringList rows;
        // Column names go into the text in lower case, so that a comparison or a search such as
        // "id=V1" doesn't depend on the case in which the engine reports them.
        for (qint64 r = 0; r < rs.RecordCount(); ++r) {
            QStringList values;
            for (int c = 0; c < rs.FieldCount(); ++c) {
                if (!without.contains(rs.FieldName(c), Qt::CaseInsensitive))
                    values << rs.FieldName(c).toLower() + "=" + rs.ValueAt(r, c).ToString();
            }
            rows << values.join(';');
        }
        // The SELECT has no ORDER BY, so rows may come in another order after a move; sorting
        // makes two snapshots comparable.
        rows.sort();
        return rows;
    }
    // A snapshot of the live and archive tables together, row keys included, so that even a row
    // put back under another key counts as a change. The table names between the rows show on
    // which side a row is.
    static QStringList Everything()
    {
        QStringList all;
        for (const char *t : {"Appointment", "ARCHAPP", "BlackListed", "ARCHBLACK", "RegistrationOut", "ARCHREG"})
            all << QString(t) << Rows(t, {});
        return all;
    }
    static qint64 Count(const QString &table)
    {
        return DbConnection().ExecuteScalar("SELECT COUNT(*) FROM " + table).ToLong();
    }
    // Runs a move over an inclusive range of day offsets. The level is passed as " 1 " on purpose:
    // the moves go through only if the service ignores the blanks around it.
    static qint64 Move(records::MoveKind kind, int fromDay, int toDay)
    {
        return MoveRange(DbConnection(), kind, Day.addDays(fromDay), Day.addDays(toDay), " 1 ");
    }
};

TEST_F(MaintenanceTest, PurgesOnlyTheFinishedRecordsOfTheRange)
{
    // The cases share the tables and run in order, so each "left" builds on the case before. Of 6
    // appointments, the used ones of days 0 and 1 leave 4, the unused ones of those days leave 2,
    // and the purge of all on day 2 leaves 0.
    const struct {
        records::PurgeKind kind;
        const char *table;
        qint64 purged, left;
    } cases[] = {{records::PurgeKind::UsedAppointments, "Appointment", 2, 4},
                 {records::PurgeKind::UnusedAppointments, "Appointment", 2, 2},
                 {records::PurgeKind::AllAppointments, "Appointment", 2, 0},
                 {records::PurgeKind::ReleasedBlackList, "BlackListed", 2, 4},
                 {records::PurgeKind::FinishedVisits, "RegistrationOut", 2, 1}};
    for (const auto &c : cases) {
        // The purge of all appointments covers day 2 alone, where both flags are still present
        // after the two cases before it; the other cases cover days 0 and 1.
        const int lastDay = c.kind == records::PurgeKind::AllAppointments ? 2 : 1;
        EXPECT_EQ(records::PurgeRange(DbConnection(), c.kind,
                                      Day.addDays(c.kind == records::PurgeKind::AllAppointments ? 2 : 0),
                                      Day.addDays(lastDay), "1"),
                  c.purged);
        EXPECT_EQ(Count(c.table), c.left);
    }
    // The purge took two of the three rows with PURGE Y, and the three with N must all remain.
    EXPECT_EQ(DbConnection().ExecuteScalar("SELECT COUNT(*) FROM BlackListed WHERE PURGE = 'N'").ToLong(), 3);
}

TEST_F(MaintenanceTest, ArchiveThenRestoreBringsTheRecordsBack)
{
    // Black list rows are compared without RowId, so a restore may give them a new one; visits and
    // appointments are compared with their keys and must get the same ones back.
    const QStringList black = Rows("BlackListed");
    const QStringList visits = Rows("RegistrationOut", {});
    const QStringList appointments = Rows("Appointment", {});
    EXPECT_EQ(Move(records::MoveKind::ArchiveBlackList, 0, 2), 3);
    EXPECT_EQ(Move(records::MoveKind::ArchiveBlackList, 0, 2), 0); // nothing left to move
    // The three rows with PURGE N are not archived, though their days are in the range.
    EXPECT_EQ(Count("BlackListed"), 3);
    // Visit V0 checked out on day 0, outside this range, and stays live. The restore below asks
    // for days 0 to 2 and still finds only the two archived here.
    EXPECT_EQ(Move(records::MoveKind::ArchiveVisits, 1, 2), 2);
    EXPECT_EQ(Move(records::MoveKind::ArchiveAppointments, 0, 2), 3);
    EXPECT_EQ(Count("Appointment"), 3); // the unused ones stay
    EXPECT_EQ(Count("ARCHAPP"), 3);

    EXPECT_EQ(Move(records::MoveKind::RestoreBlackList, 0, 2), 3);
    EXPECT_EQ(Rows("BlackListed"), black);
    EXPECT_EQ(Count("ARCHBLACK"), 0);
    EXPECT_EQ(Move(records::MoveKind::RestoreVisits, 0, 2), 2);
    // Whole, under their own row keys.
    EXPECT_EQ(Rows("RegistrationOut", {}), visits);

    EXPECT_EQ(Move(records::MoveKind::RestoreAppointments, 0, 2), 3);
    // Whole, under their own IDs, used ones as they were.
    EXPECT_EQ(Rows("Appointment", {}), appointments);
    EXPECT_EQ(Count("ARCHAPP"), 0);
}

// A visit or an appointment archived before the archive kept its key comes
// back under a new one, beside those that come back under theirs.
TEST_F(MaintenanceTest, ARowArchivedWithoutItsKeyComesBackUnderANewOne)
{
    // For each kind, the live table with its key column, the archive table with the column that
    // keeps that key, the column naming the row, and the row whose kept key is wiped.
    const struct {
        records::MoveKind archive, restore;
        const char *live, *key, *archived, *keptKey, *idColumn, *forgotten;
    } cases[] = {
        {records::MoveKind::ArchiveVisits, records::MoveKind::RestoreVisits, "RegistrationOut", "RowId", "ARCHREG",
         "OutRowId", "Id", "V1"},
        {records::MoveKind::ArchiveAppointments, records::MoveKind::RestoreAppointments, "Appointment", "ID", "ARCHAPP",
         "AppointmentID", "Name", "N1T"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.live);
        // Reads the current key of each live row by its name; called before the archive and again
        // after the restore.
        const auto keys = [&] {
            db::Recordset rs;
            rs.Open(QString("SELECT %1, %2 FROM %3 ORDER BY %1").arg(c.idColumn, c.key, c.live), {}, DbConnection());
            std::map<QString, qint64> byName;
            for (qint64 r = 0; r < rs.RecordCount(); ++r)
                byName[rs.ValueAt(r, 0).ToString()] = rs.ValueAt(r, 1).ToLong();
            return byName;
        };
        const std::map<QString, qint64> before = keys();
        // Taken while the rows are still live. After the archive the visits table is empty and its
        // MAX would be NULL, and a new key could not be checked against the keys that are to come
        // back.
        const qint64 highest =
            DbConnection().ExecuteScalar(QString("SELECT MAX(%1) FROM %2").arg(c.key, c.live)).ToLong();
        EXPECT_EQ(Move(c.archive, 0, 2), 3);
        // Clearing the kept key puts the archived row in the state of one archived before keys
        // were kept.
        DbConnection().Execute(QString("UPDATE %1 SET %2 = NULL WHERE %3 = ?").arg(c.archived, c.keptKey, c.idColumn),
                               {c.forgotten});
        // All three come back: a missing key must not keep a row out of the restore.
        EXPECT_EQ(Move(c.restore, 0, 2), 3);
        std::map<QString, qint64> after = keys();
        // A key above the former highest can't collide with one that another row brings back. Were
        // the row missing, the lookup would give 0 and the check would fail for keys that start at
        // 1.
        EXPECT_GT(after[c.forgotten], highest);
        // Taken out so that the loop compares only the rows that must have their former keys.
        after.erase(c.forgotten);
        for (const auto &[name, key] : after)
            EXPECT_EQ(key, before.at(name)) << name.toStdString();
    }
}

TEST_F(MaintenanceTest, TheServiceRefusesAUserBelowLevelOne)
{
    const QStringList before = Everything();
    // "11" shows that the level is compared whole and not by its first character; the empty level
    // stands for a user with none.
    for (const QString level : {"2", "", "11"}) {
        try {
            records::PurgeRange(DbConnection(), records::PurgeKind::FinishedVisits, Day, Day.addDays(2), level);
            ADD_FAILURE() << "purged as level " << level.toStdString();
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), records::PermissionDenied);
        }
        EXPECT_THROW(MoveRange(DbConnection(), records::MoveKind::ArchiveVisits, Day, Day.addDays(2), level),
                     core::RuntimeError);
    }
    // The snapshot covers the archive tables too, so a refused move may not leave copies there
    // either.
    EXPECT_EQ(Everything(), before);
}

// Every database step of every run, failed in turn, leaves every table as it was.
TEST_F(MaintenanceTest, AFailureAtAnyStepChangesNothing)
{
    // Each run finds rows to work on: the archives fill what the restores empty.
    const std::vector<std::function<void()>> runs = {
        [] { Move(records::MoveKind::ArchiveAppointments, 0, 2); },
        [] { Move(records::MoveKind::ArchiveBlackList, 0, 2); },
        [] { Move(records::MoveKind::ArchiveVisits, 0, 2); },
        [] { Move(records::MoveKind::RestoreAppointments, 0, 2); },
        [] { Move(records::MoveKind::RestoreBlackList, 0, 2); },
        [] { Move(records::MoveKind::RestoreVisits, 0, 2); },
        [] { records::PurgeRange(DbConnection(), records::PurgeKind::AllAppointments, Day, Day.addDays(2), "1"); },
    };
    // The runs go in order on the same data. Each ends with one pass that succeeds, and its
    // outcome is the starting point of the next, so the restores find what the archives moved.
    for (size_t r = 0; r < runs.size(); ++r) {
        const QStringList before = Everything();
        // Fails the first database call, then the second, and so on. When n is greater than the
        // number of calls the run makes, nothing fires and the run has gone through, which ends
        // the loop without the number of steps being written down.
        for (int n = 1;; ++n) {
            bool fired = false;
            {
                // Lives in a block of its own, so that the queries of the snapshots are made
                // outside it and not counted as steps of the run.
                db::testing::FailNthCall fail(n);
                try {
                    runs[r]();
                } catch (const core::RuntimeError &) {
                }
                // Read before the block ends, since the object is gone after it.
                fired = fail.Fired();
            }
            if (!fired) {
                // The pass without a failure must have changed something; otherwise the passes
                // before it would prove nothing.
                ASSERT_NE(Everything(), before) << "run " << r << " had nothing to do";
                break;
            }
            ASSERT_EQ(Everything(), before) << "run " << r << ", step " << n;
        }
    }
}

// Finished visits over five days, for the runs in batches: 1, 3, 1, 1 and 2
// visits a day. In batches of at most two rows they go as the days
// {0}, {1} (one day over the bound is a batch of its own), {2, 3} and {4}.
class BatchedMaintenanceTest : public MaintenanceTest {
protected:
    // Visits per day, 8 in all; the expected progress, counts and messages below are derived from
    // these numbers.
    static constexpr int PerDay[] = {1, 3, 1, 1, 2};

    // Starts again from the same eight visits, whatever an earlier pass left in either table; the
    // visits of the base fixture go as well. The ids are F, day, number: day 1 has F10, F11 and
    // F12.
    static void FreshVisits()
    {
        DbConnection().Execute("DELETE FROM RegistrationOut");
        DbConnection().Execute("DELETE FROM ARCHREG");
        for (int d = 0; d < 5; ++d)
            for (int k = 0; k < PerDay[d]; ++k)
                desk::testing::RegistrationOutRow(QString("F%1%2").arg(d).arg(k), Day.addDays(d), Day.addDays(d))
                    .Set("CompanyName", "Acme")
                    .Insert();
    }
    // Makes the delete of a table pass over the row of the visit id: the
    // engine's own trigger skips it.
    // A trigger that passes over the row of one id as the statement (DELETE
    // or INSERT) runs on the table, so that its count falls one short.
    static void SkipOne(const QString &table, const QString &id, const QString &statement)
    {
        // A DELETE trigger has only the old row and an INSERT trigger only the new one. On
        // PostgreSQL the function returns this row to let the statement go on; returning NEW from
        // a DELETE would pass over every row.
        const QString row = statement == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
        if (desk::testing::EngineOfThisRun() == db::Engine::PostgreSQL) {
            // In PostgreSQL a BEFORE row trigger that returns NULL drops the operation for that
            // row without an error, so the statement succeeds with a count one lower.
            DbConnection().Execute(QString("CREATE FUNCTION skip_one() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                           "IF %2.id = '%1' THEN RETURN NULL; END IF; RETURN %2; END $$")
                                       .arg(id, row));
            DbConnection().Execute(
                QString("CREATE TRIGGER skip_one BEFORE %2 ON %1 FOR EACH ROW EXECUTE FUNCTION skip_one()")
                    .arg(table, statement));
        } else {
            // RAISE(IGNORE) does the same in SQLite: the row is passed over and the statement goes
            // on with the others.
            DbConnection().Execute(QString("CREATE TRIGGER skip_one BEFORE %3 ON %1 WHEN %4.Id = '%2' BEGIN "
                                           "SELECT RAISE(IGNORE); END")
                                       .arg(table, id, statement, row));
        }
    }
    static void DropSkipOne(const QString &table)
    {
        const bool postgres = desk::testing::EngineOfThisRun() == db::Engine::PostgreSQL;
        // PostgreSQL names triggers per table and needs the ON clause; the other form doesn't take
        // one.
        DbConnection().Execute(postgres ? QString("DROP TRIGGER skip_one ON %1").arg(table)
                                        : QString("DROP TRIGGER skip_one"));
        // Comes after the trigger, which depends on the function and would block its removal.
        if (postgres)
            DbConnection().Execute("DROP FUNCTION skip_one()");
    }
    // The visit ids of a table by check-out day: "day:id,id;day:id" sorted.
    static QStringList IdsByDay(const QString &table, const QString &dayColumn)
    {
        db::Recordset rs;
        rs.Open(QString("SELECT %1, ID FROM %2 ORDER BY %1, ID").arg(dayColumn, table), {}, DbConnection());
        QStringList ids;
        for (qint64 r = 0; r < rs.RecordCount(); ++r)
            ids << QString::number(Day.daysTo(rs.ValueAt(r, 0).ToDate())) + ":" + rs.ValueAt(r, 1).ToString();
        return ids;
    }
};

TEST_F(BatchedMaintenanceTest, ARangeGoesInBatchesOfWholeDaysAndSaysHowFarItIs)
{
    FreshVisits();
    std::vector<std::pair<qint64, qint64>> progress;
    records::RangeRun run;
    // At most two rows a batch, unless a single day has more, since a day is never split.
    run.batchRows = 2;
    run.progress = [&](qint64 done, qint64 total) { progress.emplace_back(done, total); };
    EXPECT_EQ(records::MoveRange(DbConnection(), records::MoveKind::ArchiveVisits, Day, Day.addDays(4), "1", run), 8);
    // The first call comes before any work, then one after each batch: 1 visit of day 0, 3 of day
    // 1 makes 4, 2 of days 2 and 3 makes 6, 2 of day 4 makes 8.
    const std::vector<std::pair<qint64, qint64>> batches = {{0, 8}, {1, 8}, {4, 8}, {6, 8}, {8, 8}};
    EXPECT_EQ(progress, batches);
    EXPECT_EQ(Count("RegistrationOut"), 0);
    EXPECT_EQ(Count("ARCHREG"), 8);
}

// Every database step of a run in batches failed in turn: the batches
// before it stay done, every row of a day is on one side (never copied
// without being deleted, nor deleted without its copy), the error says how
// many were done, and a second run takes up the rest.
TEST_F(BatchedMaintenanceTest, AFailedBatchLeavesNoRowHalfMoved)
{
    struct Case {
        const char *name;
        std::function<void()> prepare;
        std::function<qint64(const records::RangeRun &)> run;
        const char *from, *fromDay; // where the rows start; "" when a purge takes them
        const char *to, *toDay;
    };
    const Case cases[] = {
        {"archive", [] { FreshVisits(); },
         [](const records::RangeRun &r) {
             return records::MoveRange(DbConnection(), records::MoveKind::ArchiveVisits, Day, Day.addDays(4), "1", r);
         },
         "RegistrationOut", "DateOut", "ARCHREG", "DATEOUT"},
        {"restore",
         [] {
             FreshVisits();
             // Puts all eight visits in the archive, so that the restore has the same days and ids
             // to work on as the archive case.
             Move(records::MoveKind::ArchiveVisits, 0, 4);
         },
         [](const records::RangeRun &r) {
             return records::MoveRange(DbConnection(), records::MoveKind::RestoreVisits, Day, Day.addDays(4), "1", r);
         },
         "ARCHREG", "DATEOUT", "RegistrationOut", "DateOut"},
        {"purge", [] { FreshVisits(); },
         [](const records::RangeRun &r) {
             return records::PurgeRange(DbConnection(), records::PurgeKind::FinishedVisits, Day, Day.addDays(4), "1",
                                        r);
         },
         "RegistrationOut", "DateOut", "", ""},
    };
    records::RangeRun run;
    run.batchRows = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // The full list in order, taken once; prepare() makes the same rows each time, so it holds
        // for every pass below.
        const QStringList all = IdsByDay(c.from, c.fromDay);
        ASSERT_EQ(all.size(), 8);
        // As above, n rises until the run makes fewer than n calls. Here a failure may leave
        // finished batches behind, so what is checked is where the run stopped.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            // Each pass needs the full eight rows again, because the pass before it ended by
            // finishing the run.
            c.prepare();
            bool fired = false;
            QString error;
            {
                db::testing::FailNthCall fail(n);
                try {
                    c.run(run);
                } catch (const core::RuntimeError &e) {
                    error = e.Description();
                }
                fired = fail.Fired();
            }
            if (!fired)
                break;
            const QStringList left = IdsByDay(c.from, c.fromDay);
            // A purge has no target, marked by an empty name, and its rows are simply gone.
            const QStringList moved = *c.to ? IdsByDay(c.to, c.toDay) : QStringList();
            // The rows done are the first days of the range, whole; the rest are where they were.
            ASSERT_EQ(all.mid(all.size() - left.size()), left);
            if (*c.to) {
                EXPECT_EQ(moved, all.mid(0, all.size() - left.size()));
            }
            // With the batches of these days a stop between them leaves 1, 4 or 6 rows done. At 4
            // the last row done is "1:F12" and the next is "2:F20", so the days differ, as they
            // must where no day is cut.
            const qsizetype done = all.size() - left.size();
            if (done > 0) {
                EXPECT_NE(all.at(done - 1).section(':', 0, 0), all.at(done).section(':', 0, 0)) << "a day cut";
                EXPECT_TRUE(
                    error.contains(QString(" %1 of the 8 records of the range were done before this").arg(done)))
                    << error.toStdString();
            }
            // A second run takes up what is left.
            EXPECT_EQ(c.run(run), left.size());
            EXPECT_EQ(IdsByDay(c.from, c.fromDay), QStringList());
            if (*c.to) {
                // Together the two runs have moved each row once, so the target now equals the
                // list the source began with.
                EXPECT_EQ(IdsByDay(c.to, c.toDay), all);
            }
        }
    }
}

// One row that a batch's delete of its source, or its copy into the
// target, passes over (a trigger skips it), so that one count is one short
// of the batch's: the batch is rolled back, whole, rather than leave that
// row in both tables or in neither.
TEST_F(BatchedMaintenanceTest, ABatchWhoseCountsDifferIsNotCommitted)
{
    // Each run covers days 0 to 4 with the batch size its caller sets.
    const auto archive = [](const records::RangeRun &r) {
        return records::MoveRange(DbConnection(), records::MoveKind::ArchiveVisits, Day, Day.addDays(4), "1", r);
    };
    const auto restore = [](const records::RangeRun &r) {
        return records::MoveRange(DbConnection(), records::MoveKind::RestoreVisits, Day, Day.addDays(4), "1", r);
    };
    const struct {
        const char *name;
        bool archived; // the rows start in the archive
        const char *source, *sourceDay, *target, *targetDay;
        const char *skipped; // the statement that passes over the row: DELETE on the source, INSERT on the target
        std::function<qint64(const records::RangeRun &)> run;
    } cases[] = {
        {"archive, its delete short", false, "RegistrationOut", "DateOut", "ARCHREG", "DATEOUT", "DELETE", archive},
        {"archive, its copy short", false, "RegistrationOut", "DateOut", "ARCHREG", "DATEOUT", "INSERT", archive},
        {"restore, its delete short", true, "ARCHREG", "DATEOUT", "RegistrationOut", "DateOut", "DELETE", restore},
        {"restore, its copy short", true, "ARCHREG", "DATEOUT", "RegistrationOut", "DateOut", "INSERT", restore},
        {"purge", false, "RegistrationOut", "DateOut", "", "", "DELETE",
         [](const records::RangeRun &r) {
             return records::PurgeRange(DbConnection(), records::PurgeKind::FinishedVisits, Day, Day.addDays(4), "1",
                                        r);
         }},
    };
    records::RangeRun run;
    run.batchRows = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshVisits();
        if (c.archived)
            Move(records::MoveKind::ArchiveVisits, 0, 4);
        // Taken before the trigger is set. The trigger must come after the rows are in place too,
        // or it would act on the statements that put them there.
        const QStringList all = IdsByDay(c.source, c.sourceDay);
        // F20 is of day 2, in the third batch ({2, 3}).
        const bool deleting = std::string_view(c.skipped) == "DELETE";
        // A short delete is provoked on the source and a short copy on the target; a purge has
        // only its delete.
        SkipOne(deleting ? c.source : c.target, "F20", c.skipped);
        try {
            c.run(run);
            ADD_FAILURE() << "the run went through";
        } catch (const core::RuntimeError &e) {
            // The statements themselves succeed here, so the error comes from comparing the
            // counts, not from the database.
            EXPECT_EQ(e.Number(), records::RowsChanged);
            EXPECT_TRUE(e.Description().contains(" 4 of the 8 records of the range were done before this"))
                << e.Description().toStdString();
        }
        // The trigger has a fixed name, so it must go before the next case creates its own.
        DropSkipOne(deleting ? c.source : c.target);
        // The batches of day 0 and day 1 stay done, 1 + 3 = 4 rows. F30 of day 3 was not skipped,
        // but shares the batch with F20 and is rolled back with it.
        EXPECT_EQ(IdsByDay(c.source, c.sourceDay), all.mid(4));
        if (*c.target) {
            EXPECT_EQ(IdsByDay(c.target, c.targetDay), all.mid(0, 4));
        }
    }
}

// The server's session ends as a batch's COMMIT runs (a deferred trigger on
// one archived row ends its own backend), so the desk cannot know whether
// the batch was saved: the error says which days are done, which batch is
// unknown and that running the range again takes up the rest, and it does.
TEST_F(BatchedMaintenanceTest, ALostCommitSaysWhatIsKnownOfTheRange)
{
    if (desk::testing::EngineOfThisRun() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "only a server's session can end during its COMMIT";
    // F00 is in the first batch, so nothing is known to be done before it; F10 is in the second,
    // after the one visit of day 0.
    const struct {
        const char *id; // the archived row whose batch loses its COMMIT
        const char *says;
    } cases[] = {
        {"F00", "The connection to the database was lost while the records from 01 Feb 2026 to 01 Feb 2026 were "
                "being saved: whether they were saved is not known. None of the 8 records of the range were done "
                "before them; the records after them are as they were. Run the same range again: it takes up what "
                "is left."},
        {"F10", "The connection to the database was lost while the records from 02 Feb 2026 to 02 Feb 2026 were "
                "being saved: whether they were saved is not known. 1 of the 8 records of the range, those from 01 "
                "Feb 2026 to 01 Feb 2026, were done before them, each whole; the records after them are as they "
                "were. Run the same range again: it takes up what is left."},
    };
    records::RangeRun run;
    run.batchRows = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        FreshVisits();
        const QStringList all = IdsByDay("RegistrationOut", "DateOut");
        // The backend sends the termination to itself, and the sleep gives it time to act on the
        // signal before the function could return. The return value of an AFTER trigger is
        // ignored, so NULL does no harm to the insert.
        DbConnection().Execute(QString("CREATE FUNCTION end_session() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                       "IF NEW.id = '%1' THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
                                       "PERFORM pg_sleep(5); END IF; RETURN NULL; END $$")
                                   .arg(c.id));
        // Deferring the trigger moves it from the INSERT to the COMMIT. Ending the session during
        // the INSERT would be a plain failure with a known outcome.
        DbConnection().Execute("CREATE CONSTRAINT TRIGGER end_session AFTER INSERT ON ARCHREG DEFERRABLE INITIALLY "
                               "DEFERRED FOR EACH ROW EXECUTE FUNCTION end_session()");
        try {
            records::MoveRange(DbConnection(), records::MoveKind::ArchiveVisits, Day, Day.addDays(4), "1", run);
            ADD_FAILURE() << "the run went through";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), db::errors::OutcomeUnknown);
            EXPECT_EQ(e.Description(), c.says);
        }
        // Removed before the second run, which would otherwise lose its session on the same row
        // again. The session has ended, so this also relies on DbConnection() being usable
        // afterwards.
        DbConnection().Execute("DROP TRIGGER end_session ON ARCHREG");
        DbConnection().Execute("DROP FUNCTION end_session()");
        // Every day is on one side, and a second run takes up the rest.
        const QStringList left = IdsByDay("RegistrationOut", "DateOut");
        // Holds whether or not the batch in doubt was saved: the live rows must be the last days
        // of the range. The count of the second run is not checked, as it depends on that outcome.
        EXPECT_EQ(left, all.mid(all.size() - left.size()));
        records::MoveRange(DbConnection(), records::MoveKind::ArchiveVisits, Day, Day.addDays(4), "1", run);
        EXPECT_EQ(IdsByDay("ARCHREG", "DATEOUT"), all);
    }
}

TEST_F(MaintenanceTest, TheAppointmentPurgeAsksAboutTodayAndSaysHowManyWent)
{
    // Makes day 1 today, so the test does not depend on when it is run.
    core::testing::FixedClock clock(QDateTime(Day.addDays(1), QTime(9, 0)));
    FrmMaintenance window(PurgeWindow(records::PurgeKind::UsedAppointments));
    window.Show();
    EXPECT_EQ(window.Caption(), "Purge Appointment Transaction");
    EXPECT_TRUE(window.ConfirmOption.Value());
    // Starts the range on day 2 and leaves the end as the window set it; the refusal shows that
    // the end lies earlier.
    window.DTPFrom.SetValue(Day.addDays(2));
    boxes->Expect(Box("Invalid Range!", forms::VbExclamation));
    Click(window.cmdOK);
    EXPECT_TRUE(window.DTPTo.HasFocus());

    // The range is now days 0 to 1 and ends today, which brings up the question. Answering No
    // purges nothing and returns to the first date.
    window.DTPFrom.SetValue(Day);
    boxes->Expect(Box("Are you sure you want to include today's record?", forms::VbQuestion, forms::VbNo));
    Click(window.cmdOK);
    EXPECT_TRUE(window.DTPFrom.HasFocus());
    EXPECT_EQ(CurrentSession().MsgBoxAnswer, forms::VbNo);
    EXPECT_EQ(Count("Appointment"), 6);

    // One of the choices of what to purge, not a way out of the window. It takes one of the two
    // appointments of each day, so days 0 and 1 give 2.
    window.CancelOption.SetValue(true);
    boxes->Expect(Box("Are you sure you want to include today's record?", forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box("Processing Completed. Records purged: 2.", forms::VbExclamation));
    Click(window.cmdOK);
    EXPECT_EQ(Count("Appointment"), 4);

    // Today strictly inside the range is not asked about.
    window.DTPTo.SetValue(Day.addDays(2));
    // Both flags over days 0 to 2: 6 appointments less the 2 already purged leaves 4.
    window.optBoth.SetValue(true);
    boxes->Expect(Box("Processing Completed. Records purged: 4.", forms::VbExclamation));
    Click(window.cmdOK);
    EXPECT_EQ(Count("Appointment"), 0);

    // The window is already open, so this shows that the level is checked when OK runs and not
    // just when the window loads.
    CurrentSession().CurrentUserLevel = "2";
    boxes->Expect(desk::testing::ErrorBox(
        records::PermissionDenied, "Permission denied: only a level 1 user may purge, archive or restore records."));
    Click(window.cmdOK);
}

TEST_F(MaintenanceTest, TheRestoreWindowMovesVisitsBackByTheirCheckOutDay)
{
    Move(records::MoveKind::ArchiveVisits, 0, 2);
    FrmMaintenance window(MoveWindow(records::MoveKind::RestoreVisits));
    window.Show();
    EXPECT_EQ(window.Caption(), "Restore Archiving Data - Check Out");
    EXPECT_FALSE(window.fraPurgeBy.Visible());
    // A range of one day. By check-out day it holds V1; by check-in day it would hold V2, so the
    // id checked at the end tells which date the restore goes by.
    window.DTPFrom.SetValue(Day.addDays(1));
    window.DTPTo.SetValue(Day.addDays(1));
    boxes->Expect(Box("Processing Completed. Records restored: 1.", forms::VbExclamation));
    Click(window.cmdOK);
    EXPECT_EQ(window.lblProgress.Caption(), "1 of 1 done");
    // All three visits were archived first, so the single live row is the one restored.
    EXPECT_EQ(Rows("RegistrationOut").size(), 1);
    EXPECT_TRUE(Rows("RegistrationOut").front().contains("id=V1"));
}

// Every range window of the kind: Enter presses OK (here refused on a range
// that ends before it starts, so nothing moves) and Escape cancels.
TEST_F(MaintenanceTest, EveryRangeWindowTakesEnterForOkAndEscapeForCancel)
{
    std::vector<MaintenanceSetup> setups;
    for (const auto kind : {records::PurgeKind::UsedAppointments, records::PurgeKind::ReleasedBlackList,
                            records::PurgeKind::FinishedVisits})
        setups.push_back(PurgeWindow(kind));
    for (const auto kind : {records::MoveKind::ArchiveAppointments, records::MoveKind::ArchiveBlackList,
                            records::MoveKind::ArchiveVisits, records::MoveKind::RestoreAppointments,
                            records::MoveKind::RestoreBlackList, records::MoveKind::RestoreVisits})
        setups.push_back(MoveWindow(kind));
    for (const MaintenanceSetup &setup : setups) {
        FrmMaintenance window(setup);
        window.Show();
        SCOPED_TRACE(window.Caption().toStdString());
        // A range that ends before it starts is refused in every window, so one loop can press
        // Enter in all of them without data for each kind.
        window.DTPFrom.SetValue(Day.addDays(2));
        window.DTPTo.SetValue(Day);
        // Focus is on a date field, not on a button, so Enter must reach OK as the window's
        // default button.
        window.DTPFrom.SetFocus();
        boxes->Expect(Box("Invalid Range!", forms::VbExclamation));
        forms::testing::PressKey(window, Qt::Key_Return);
        // The refusal must leave the window open; otherwise the check after Escape would pass
        // without Escape having done anything.
        ASSERT_TRUE(window.IsLoaded());
        forms::testing::PressKey(window, Qt::Key_Escape);
        EXPECT_FALSE(window.IsLoaded());
    }
}

} // namespace
} // namespace desk::reports
