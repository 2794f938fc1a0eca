/*
 * Runs the four saves of a visit (check-in, edit, delete and check-out) directly against the
 * database, without the window. A test puts rows in place, calls one save and compares its outcome
 * and the tables afterwards. Where a save has to be refused or fails, the visit tables are listed
 * before and after and must be equal, which shows that nothing of it was written. The last two
 * tests inject faults: one fails the database calls of a save in turn, the other loses the answer
 * to a commit. Edit, delete and check-out find their visit by its row number, so the tests read
 * that number back after inserting a visit.
 */
#include "desk/records/visit_save_records.h"

#include "desk/registration/registration_test_support.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"
#include "desk/testing/snapshot.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/fault.h"

#include <functional>
#include <memory>
#include <optional>

namespace desk::testing {
namespace {

using namespace desk::records;

// The 12-character form of the number, under which the check-ins here store the visitor.
const QString Card = QStringLiteral("800101015555");
// The same visitor with four more characters: the first 12 equal Card, and the saves have to treat
// both forms as one person.
const QString LongForm = QStringLiteral("8001010155551234");
// The tables listed before and after a save. A table missing from this list could change without
// the comparisons noticing it.
const QStringList VisitTables = {"Registration", "RegistrationOut",        "Master",
                                 "Appointment",  "ItemDeclaration_Master", "ItemDeclaration_Details"};

class SaveTest : public DeskTest {
protected:
    SaveTest() : DeskTest(Start::OpenTables) {}

    core::Value Scalar(const QString &sql, const db::Params &params = {})
    {
        return DbConnection().ExecuteScalar(sql, params);
    }
    long Count(const QString &table)
    {
        // The table name is put into the text because SQL takes parameters for values, not for
        // names of tables.
        return long(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).ToLong());
    }
    // Stores a visit that came in at 09:00 and returns its row number, which SaveEdit, SaveDelete
    // and SaveCheckOut need. The number is looked up by the visitor, so a visitor may be put on
    // site once per test.
    qint64 OnSite(const QString &id, const QString &badge)
    {
        RegistrationRow(id, badge, QDate(2026, 3, 5), QTime(9, 0)).Insert();
        return Scalar(QStringLiteral("SELECT RowId FROM Registration WHERE Id = ?"), {id}).ToLong();
    }
};

// One check-in touches the visit, the visitor, the appointment and the item lines. Each table also
// holds, where it matters, a row the save must leave alone or treat differently: a second
// appointment, and a declaration from an earlier visit.
TEST_F(SaveTest, ACheckInStoresTheVisitItsNewLinesTheAppointmentAndTheVisitor)
{
    AppointmentRow(QStringLiteral("Tan Ah Kow"), QStringLiteral("Acme Works"), QDate(2026, 3, 5), QTime(14, 0))
        .Insert();
    AppointmentRow(QStringLiteral("Someone Else"), QStringLiteral("Acme Works"), QDate(2026, 3, 5), QTime(15, 0))
        .Insert();
    // The appointment is picked by its own number, so the test asks the database for it.
    const qint64 picked = Scalar(QStringLiteral("SELECT ID FROM Appointment WHERE Name = 'Tan Ah Kow'")).ToLong();
    ItemDeclarationMasterRow(Card, true).Insert();
    ItemDeclarationDetailsRow(1, 4).Set("Description", "Left before").Insert();
    db::Recordset lines;
    MakeHeldLines(lines, {{0, 1, "Laptop"}, {1, 4, "Left before, mended"}, {0, 2, "Camera"}});

    records::CheckIn checkIn{Visit(Card, QStringLiteral("V01")), qint32(picked), &lines};
    EXPECT_EQ(records::SaveCheckIn(DbConnection(), checkIn).outcome, records::SaveOutcome::Saved);

    EXPECT_EQ(Scalar(QStringLiteral("SELECT Badge FROM Registration WHERE Id = ?"), {Card}).ToString(), "V01");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DATEIN FROM Registration")).ToDate(), QDate(2026, 3, 5));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Carno FROM Registration")).ToString(), QString());
    // A car number left empty is stored as an empty text. This check tells it from a Null, which
    // the text comparison alone might not.
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT Carno FROM Registration")).IsNull());
    // The blanks around the contact number are kept: it is stored as given, not trimmed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT contact FROM Master WHERE Id = ?"), {Card}).ToString(), " 555-0101 ");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Flag FROM Appointment WHERE ID = ?"), {picked}).ToString(), "T");
    // The appointment that was not picked keeps its flag F.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Appointment WHERE Flag = 'F'")).ToLong(), 1);
    // The new lines under a declaration of their own, numbered anew.
    const qint64 declaration =
        Scalar(QStringLiteral("SELECT IDId FROM ItemDeclaration_Master WHERE FlagOut = 0")).ToLong();
    // The declaration gets the time of the check-in, 14:30.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT TimeIn FROM ItemDeclaration_Master WHERE IDId = ?"), {declaration}).ToTime(),
        QTime(14, 30));
    // A change to a line of an earlier declaration is stored where the line is.
    EXPECT_EQ(TableContents({"ItemDeclaration_Details"}),
              (QStringList{QStringLiteral("ItemDeclaration_Details: 1 | 4 | Left before, mended | M-4 | 1 | ok | "
                                          "<Null> | <Null>"),
                           QStringLiteral("ItemDeclaration_Details: %1 | 1 | Laptop | M-1 | 1 | ok | <Null> | <Null>")
                               .arg(declaration),
                           QStringLiteral("ItemDeclaration_Details: %1 | 2 | Camera | M-2 | 1 | ok | <Null> | <Null>")
                               .arg(declaration)}));
}

// The visitor is on record under 16 characters and checks in under 12. The row has to be taken
// over, not doubled: a single row is left, with the short number and the new name. The 0 and the
// nullptr stand for no appointment and no item lines.
TEST_F(SaveTest, ACheckInTakesOverTheLongerFormOfTheVisitor)
{
    MasterRow(LongForm, QStringLiteral("Old Name")).Insert();
    EXPECT_EQ(records::SaveCheckIn(DbConnection(), {Visit(Card, "V01"), 0, nullptr}).outcome,
              records::SaveOutcome::Saved);
    EXPECT_EQ(TableContents({"Master"}), QStringList{"Master: 800101015555 | Tan Ah Kow | Acme Works |  555-0101 "});
}

// A visit already on site, and what a check-in of another finds.
struct RefusalCase {
    // Also becomes the last part of the test's name, so it may hold letters and digits only and
    // must differ from case to case.
    const char *name;
    QString onSite, onSiteBadge;
    QString id, badge;
    // The refusal expected. For VisitorOnSite the result must also name the badge the visitor is
    // wearing.
    records::SaveOutcome outcome;
};

class CheckInRefusalTest : public SaveTest, public ::testing::WithParamInterface<RefusalCase> {};

// SaveCheckIn is called directly, so the refusal has to come from the save itself and not from a
// check made earlier in the window.
TEST_P(CheckInRefusalTest, TheChecksRunAgainInsideTheTransaction)
{
    const RefusalCase &c = GetParam();
    OnSite(c.onSite, c.onSiteBadge);
    // Taken after the first visit is stored, so the comparison at the end covers just the refused
    // check-in.
    const QStringList before = TableContents(VisitTables);
    const records::SaveResult result = records::SaveCheckIn(DbConnection(), {Visit(c.id, c.badge), 0, nullptr});
    EXPECT_EQ(result.outcome, c.outcome);
    if (c.outcome == records::SaveOutcome::VisitorOnSite) {
        EXPECT_EQ(result.badgeOnSite, c.onSiteBadge);
    }
    EXPECT_EQ(TableContents(VisitTables), before);
}

// The first three cases share the first 12 characters, 800101015555, and so count as one visitor,
// even when both numbers are long and end differently, as in 1234 and 9999. The last case has two
// visitors and one badge, v01 against V01, so badges are compared without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckInRefusalTest,
    ::testing::Values(
        RefusalCase{"SameNumber", Card, "V07", Card, "V01", records::SaveOutcome::VisitorOnSite},
        RefusalCase{"LongerFormOnSite", LongForm, "V07", Card, "V01", records::SaveOutcome::VisitorOnSite},
        RefusalCase{"AnotherLongForm", LongForm, "V07", "8001010155559999", "V01", records::SaveOutcome::VisitorOnSite},
        RefusalCase{"BadgeWorn", "900202026666", "v01", Card, "V01", records::SaveOutcome::BadgeInUse}),
    [](const auto &p) { return std::string(p.param.name); });

// The gate hands out badges from the same stock: a vehicle inside holds its
// badge until its exit is saved.
TEST_F(SaveTest, ABadgeHeldByAVehicleInsideIsInUseUntilTheVehicleLeaves)
{
    // There is no exit date or time, so this vehicle is still inside. Its badge is written v01 to
    // show that case is ignored here as well.
    VehicleRegistrationRow(QStringLiteral("900202026666"))
        .Set("BadgeNo", "v01")
        .Set("Date_In", QDate(2026, 3, 5))
        .Set("Time_In", QTime(8, 0))
        .Insert();
    // Exit date and time are set: this vehicle has left, and V02 may be handed out again.
    VehicleRegistrationRow(QStringLiteral("900303037777"))
        .Set("BadgeNo", "V02")
        .Set("Date_In", QDate(2026, 3, 5))
        .Set("Time_In", QTime(8, 0))
        .Set("Date_Out", QDate(2026, 3, 5))
        .Set("Time_Out", QTime(9, 0))
        .Insert();
    const QStringList before = TableContents(VisitTables);
    EXPECT_EQ(records::SaveCheckIn(DbConnection(), {Visit(Card, "V01"), 0, nullptr}).outcome,
              records::SaveOutcome::BadgeInUse);
    EXPECT_EQ(TableContents(VisitTables), before);

    // An edit is tried too: a visitor who wears V03 cannot be given the badge of the vehicle
    // inside.
    const qint64 row = OnSite(QStringLiteral("900404048888"), QStringLiteral("V03"));
    EXPECT_EQ(records::SaveEdit(DbConnection(), {row, "900404048888", Visit("900404048888", "V01"), nullptr}).outcome,
              records::SaveOutcome::BadgeInUse);
    // The badge of a vehicle that has left is free again.
    EXPECT_EQ(records::SaveCheckIn(DbConnection(), {Visit(Card, "V02"), 0, nullptr}).outcome,
              records::SaveOutcome::Saved);
}

// An edit reaches past the visit itself: the visitor's row takes the new name, and a held line is
// stored for the visitor's open declaration.
TEST_F(SaveTest, AnEditRewritesTheVisitAndTheVisitorsRow)
{
    const qint64 row = OnSite(Card, QStringLiteral("V01"));
    MasterRow(Card, QStringLiteral("Old Name")).Insert();
    ItemDeclarationMasterRow(Card).Insert();
    db::Recordset lines;
    MakeHeldLines(lines, {{0, 1, "Toolbox"}});
    // An edit does not require the badge to be a known one. What matters is that nobody else holds
    // it.
    records::VisitValues v = Visit(Card, QStringLiteral("NOT-A-BADGE"));
    v.purpose = QStringLiteral("Repair");

    EXPECT_EQ(records::SaveEdit(DbConnection(), {row, Card, v, &lines}).outcome, records::SaveOutcome::Saved);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Badge FROM Registration")).ToString(), "NOT-A-BADGE");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Purpose FROM Registration")).ToString(), "Repair");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM Master")).ToString(), "Tan Ah Kow");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Description FROM ItemDeclaration_Details")).ToString(), "Toolbox");
}

// Three edits of the same visit are refused, each for another reason, and the tables are compared
// once at the end. Since a refused edit writes nothing, the next one starts from the same rows.
TEST_F(SaveTest, AnEditRefusesWhatAnotherVisitorOnSiteHolds)
{
    const qint64 row = OnSite(Card, QStringLiteral("V01"));
    OnSite(QStringLiteral("900202026666"), QStringLiteral("V02"));
    const QStringList before = TableContents(VisitTables);
    EXPECT_EQ(records::SaveEdit(DbConnection(), {row, Card, Visit(Card, "V02"), nullptr}).outcome,
              records::SaveOutcome::BadgeInUse);
    // The badge is the visitor's own, but the number is changed to that of the other visitor on
    // site.
    EXPECT_EQ(records::SaveEdit(DbConnection(), {row, Card, Visit("900202026666", "V01"), nullptr}).outcome,
              records::SaveOutcome::VisitorOnSite);
    // No visit has this row number. The edit must report that and must not fall back on the
    // visitor's number, which is on site.
    EXPECT_EQ(records::SaveEdit(DbConnection(), {row + 100, Card, Visit(Card, "V01"), nullptr}).outcome,
              records::SaveOutcome::NotOnSite);
    EXPECT_EQ(TableContents(VisitTables), before);
}

// The visitor has one open declaration and one marked as out. The delete takes the visit, the open
// declaration and its line; the closed declaration and the visitor's row remain.
TEST_F(SaveTest, ADeleteRemovesTheVisitAndItsOpenDeclarationOnly)
{
    const qint64 row = OnSite(Card, QStringLiteral("V01"));
    MasterRow(Card).Insert();
    ItemDeclarationMasterRow(Card).Insert();
    ItemDeclarationMasterRow(Card, true).Insert();
    const qint64 open = Scalar(QStringLiteral("SELECT IDId FROM ItemDeclaration_Master WHERE FlagOut = 0")).ToLong();
    ItemDeclarationDetailsRow(open, 1).Insert();

    EXPECT_EQ(records::SaveDelete(DbConnection(), row, Card).outcome, records::SaveOutcome::Saved);
    EXPECT_EQ(Count(QStringLiteral("Registration")), 0);
    EXPECT_EQ(Count(QStringLiteral("Master")), 1);
    EXPECT_EQ(Count(QStringLiteral("ItemDeclaration_Master")), 1);
    EXPECT_EQ(Count(QStringLiteral("ItemDeclaration_Details")), 0);
    // The visit is gone by now, so the same delete a second time finds nothing and says so.
    EXPECT_EQ(records::SaveDelete(DbConnection(), row, Card).outcome, records::SaveOutcome::NotOnSite);
}

// The stored row combines the values passed in with the moment of leaving, here on the day after
// the arrival.
TEST_F(SaveTest, ACheckOutMovesTheVisitToTheMinute)
{
    const qint64 row = OnSite(Card, QStringLiteral("V01"));
    const records::VisitValues v = Visit(Card, QStringLiteral("V01"));
    const QDateTime at(QDate(2026, 3, 6), QTime(14, 5, 59));
    EXPECT_EQ(SaveCheckOut(DbConnection(), row, v, QStringLiteral("GUARD"), at).outcome, records::SaveOutcome::Saved);
    EXPECT_EQ(Count(QStringLiteral("Registration")), 0);
    // section drops the first two fields, so the comparison starts at the badge. The arrival reads
    // 14:30:00, from the values passed to the save, and not the 09:00 that OnSite stored. The
    // departure at 14:05:59 is stored as 14:05:00.
    EXPECT_EQ(TableContents({"RegistrationOut"}).value(0).section(u'|', 2),
              QStringLiteral(" V01 | ADM | 2026-03-05 | 14:30:00 | VISITOR | ADMIN | 2026-03-06 | 14:05:00 | Meeting | "
                             "Host |  | GUARD | Acme Works |  555-0101 "));
}

// The visit is on site with V01, but the values say V02. The row number alone is not enough for a
// check-out: the badge has to match as well, or the visit stays where it is.
TEST_F(SaveTest, ACheckOutOfABadgeNoLongerWornWritesNothing)
{
    const qint64 row = OnSite(Card, QStringLiteral("V01"));
    EXPECT_EQ(SaveCheckOut(DbConnection(), row, Visit(Card, "V02"), "GUARD", QDateTime::currentDateTime()).outcome,
              records::SaveOutcome::NotOnSite);
    EXPECT_EQ(Count(QStringLiteral("Registration")), 1);
    EXPECT_EQ(Count(QStringLiteral("RegistrationOut")), 0);
}

// Fails each database call of a save in turn: every failure leaves the
// tables as they were, and the save that no failure reaches completes.
TEST_F(SaveTest, AFailureAtAnyStepOfASaveLeavesNothingWritten)
{
    AppointmentRow(QStringLiteral("Tan Ah Kow"), QStringLiteral("Acme Works"), QDate(2026, 3, 5), QTime(14, 0))
        .Insert();
    // The long form of the visitor makes the check-in take over an existing row, which adds that
    // step to those that can fail.
    MasterRow(LongForm).Insert();
    // Edit, check-out and delete each get a visitor of their own, so a save that has completed
    // does not remove the visit a later one needs.
    const qint64 edited = OnSite(QStringLiteral("900202026666"), QStringLiteral("V09"));
    const qint64 leaving = OnSite(QStringLiteral("700303037777"), QStringLiteral("V07"));
    const qint64 deleted = OnSite(QStringLiteral("600404048888"), QStringLiteral("V06"));
    ItemDeclarationMasterRow(QStringLiteral("900202026666")).Insert();
    ItemDeclarationMasterRow(QStringLiteral("600404048888")).Insert();
    db::Recordset lines;
    MakeHeldLines(lines, {{0, 1, "Laptop"}});
    const QDateTime at(QDate(2026, 3, 6), QTime(17, 0));

    const std::vector<std::pair<const char *, std::function<void()>>> saves{
        {"check-in",
         [&] {
             records::SaveCheckIn(DbConnection(), {Visit(Card, "V01"), 1, &lines});
         }},
        {"edit",
         [&] {
             records::SaveEdit(DbConnection(), {edited, "900202026666", Visit("900202026666", "V08"), &lines});
         }},
        {"check-out", [&] { SaveCheckOut(DbConnection(), leaving, Visit("700303037777", "V07"), "GUARD", at); }},
        {"delete", [&] { records::SaveDelete(DbConnection(), deleted, "600404048888"); }},
    };
    for (const auto &[name, save] : saves) {
        // Taken anew for each save, because the one before it has completed and changed the
        // tables.
        const QStringList before = TableContents(VisitTables);
        // There is no upper limit, as the number of database calls in a save is not fixed here. If
        // a save makes five calls, n runs from 1 to 5 with a failure, and at 6 the fault is not
        // reached and the loop ends.
        for (int n = 1;; ++n) {
            bool fired = false;
            try {
                // The fault lives inside the try block and is gone before TableContents reads the
                // tables, so the check itself is not disturbed.
                db::testing::FailNthCall fail(n);
                save();
                // A save may catch the failure and return normally. Asking the fault whether it
                // struck keeps such a run from being taken for the completed one.
                fired = fail.Fired();
            } catch (const core::RuntimeError &) {
                fired = true;
            }
            if (!fired)
                break;
            // ASSERT ends the test at once: after a partial write, the calls that follow would be
            // compared against tables that are already changed.
            ASSERT_EQ(TableContents(VisitTables), before) << name << ", call " << n;
        }
        // The run without a failure must have changed something. Otherwise a save that does
        // nothing would pass all the checks above.
        EXPECT_NE(TableContents(VisitTables), before) << name;
    }
}

// The layer raises OutcomeUnknown when the connection went during the
// COMMIT: the server may have kept the check-in or not. The save looks the
// visit up: kept is saved, not kept says so, and a lookup that fails too
// says plainly that it is not known.
TEST_F(SaveTest, ACommitWhoseOutcomeWasLostIsLookedUp)
{
    // The number of the error is what marks the outcome as unknown. Its text differs from the
    // texts expected below, so these have to come from the save after its lookup.
    const core::RuntimeError lost(db::errors::OutcomeUnknown, QStringLiteral("The connection went"));
    struct Case {
        const char *name;
        bool committed;              // whether the server kept it before the answer was lost
        bool lookupFails;            // whether the lookup fails as well
        std::optional<QString> says; // the error the save raises, none when saved
    } cases[] = {
        {"kept", true, false, std::nullopt},
        {"not kept", false, false,
         QStringLiteral("The connection to the database was lost while the save was being stored, and it was not "
                        "stored. Save it again.")},
        {"not known", true, true,
         QStringLiteral("The connection to the database was lost while the save was being stored, and it could not "
                        "be looked up: whether it was stored is not known. Look the visit up before you save it "
                        "again.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A visit kept by the case before would make this check-in a refusal for a visitor already
        // on site.
        DbConnection().Execute(QStringLiteral("DELETE FROM Registration"));
        DbConnection().Execute(QStringLiteral("DELETE FROM Master"));
        records::CheckIn checkIn{Visit(Card, QStringLiteral("V01"))};
        // Declared outside the hook so that the fault outlives it and is still in place when the
        // save looks the visit up.
        std::unique_ptr<db::testing::FailNthCall> lookup;
        // Stands in for a commit whose answer was lost. In the cases that were kept, the hook
        // commits the transaction itself and then throws; in the other it throws with nothing
        // committed. The save sees the same error both times and can tell them apart only by
        // looking.
        checkIn.beforeCommit = [&] {
            if (c.committed)
                DbConnection().CommitTrans();
            // The lookup is the next call into the layer.
            if (c.lookupFails)
                lookup = std::make_unique<db::testing::FailNthCall>(1);
            throw lost;
        };
        // Stays empty when the save returns normally, which matches the case that expects no
        // error.
        std::optional<QString> said;
        try {
            EXPECT_EQ(records::SaveCheckIn(DbConnection(), checkIn).outcome, records::SaveOutcome::Saved);
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), db::errors::OutcomeUnknown);
            said = e.Description();
        }
        EXPECT_EQ(said, c.says);
        // Removes the fault before Count, which is itself a call into the database layer.
        lookup.reset();
        // In the last case the visit is stored although the save could not tell, which is why its
        // message asks the user to look the visit up before saving again.
        EXPECT_EQ(Count(QStringLiteral("Registration")), c.committed ? 1 : 0);
    }
}

} // namespace
} // namespace desk::testing
