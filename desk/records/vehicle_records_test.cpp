/*
 * Runs the vehicle reads and writes against a test database and judges them by the rows left in
 * VehicleRegistration and Master. The fixture stocks three badges before each test; a test then
 * seeds open entries or finished visits by direct insert, calls the function, and compares its
 * answer and the stored rows. Refused writes are checked by taking a snapshot of both tables
 * before and after. One test uses two threads with a connection each, to bring the database's own
 * unique indexes into play.
 */
#include "desk/records/testing/records_test_support.h"
#include "desk/records/vehicle_records.h"

#include "desk/base/session.h"
#include "desk/records/id_number_records.h"
#include "desk/testing/rows.h"
#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"

#include <barrier>
#include <thread>

namespace desk::testing {
namespace {

using namespace desk::records;

// Twelve characters, the whole of a card number. LongForm below is these twelve plus four more, so
// the 12-character rule takes both for one driver.
const QString Card = QStringLiteral("800101015555");
const QString LongForm = QStringLiteral("800101015555ABCD");
const QDate Monday(2026, 1, 5);

// The unification a new entry runs in its transaction, as the window's runs
// it but for the photo.
bool RewriteRows(const QString &idNumber)
{
    // Receives the number that was replaced, which no test needs. The answer is true whenever the
    // rewrite returns, so the test of NotUnified passes a lambda of its own.
    QString oldNumber;
    RewriteIdNumberRows(DbConnection(), idNumber, oldNumber);
    return true;
}

class VehicleRecordsTest : public DeskTest {
protected:
    VehicleRecordsTest() : DeskTest(Start::OpenTables) {}

    void SetUp() override
    {
        DeskTest::SetUp();
        UseImagesFolder();
        // B09, which FinishedVisit writes, is left out here, so the badge lists can hold only
        // these three.
        for (const char *badge : {"B01", "B02", "B03"})
            BadgeRow(QLatin1String(badge), QStringLiteral("Vehicle")).Insert();
    }

    static records::VehicleValues Entry(const QString &id, const QString &badge)
    {
        // Filled by position, in the order of VehicleValues' fields. The first twelve are all
        // QString, so two swapped values would still compile and land in the wrong columns.
        return {id,
                QStringLiteral("Ali"),
                QStringLiteral("Haulage"),
                badge,
                QStringLiteral("0123"),
                "WXY 1234",
                "LORRY",
                "DO1",
                "INV1",
                "entry remark",
                "Store",
                "GUARD",
                Monday,
                QTime(8, 15)};
    }
    // Differs from Entry in the DO and invoice numbers, remark, location and time, so a stored
    // value shows which side wrote it.
    static records::VehicleValues Exit(const QString &id, const QString &badge)
    {
        return {id,
                QStringLiteral("Ali"),
                QStringLiteral("Haulage"),
                badge,
                QStringLiteral("0123"),
                "WXY 1234",
                "LORRY",
                "DO2",
                "INV2",
                "exit remark",
                "Gate 2",
                "GUARD",
                Monday,
                QTime(17, 5)};
    }
    // Leaves Date_Out and Time_Out unset, which is what makes the row open. The direct insert
    // passes by the checks of SaveNewEntry, so a clash here meets the indexes alone.
    static void OpenEntry(const QString &id, const QString &badge)
    {
        VehicleRegistrationRow(id).Set("BadgeNo", badge).Set("Date_In", Monday).Set("Time_In", QTime(8, 0)).Insert();
    }
    // Name and badge are fixed at Earlier and B09, values no open entry in these tests has, so a
    // lookup's answer tells which row it came from.
    static void FinishedVisit(const QString &id)
    {
        VehicleRegistrationRow(id)
            .Set("BadgeNo", "B09")
            .Set("Name", "Earlier")
            .Set("Date_In", Monday)
            .Set("Time_In", QTime(8, 0))
            .Set("Date_Out", Monday)
            .Set("Time_Out", QTime(9, 0))
            .Insert();
    }
    // Master is included because an entry writes it too. Both tables are read in key order, so
    // equal lists mean that neither has changed.
    static QStringList Vehicles() { return TableRows("VehicleRegistration", "VRId") + TableRows("Master", "Id"); }
};

// Pairs a stored Master number with a typed one and checks the rows left. A full match, letter
// case aside, is rewritten under its stored spelling; a match on the first 12 characters alone
// leaves the row untouched, its empty company and contact printed as "-".
TEST_F(VehicleRecordsTest, TheDriversRowIsWrittenOnceTheRuleFindsHimAndAddedOnlyByANewEntry)
{
    struct Case {
        const char *name;
        QString stored; // "" for none
        QString typed;
        bool newEntry; // else an edit of the open entry
        QStringList master;
    } cases[] = {
        {"a new driver is added", "", Card, true, {Card + "|Ali|Haulage|0123"}},
        {"an edit adds no driver", "", Card, false, {}},
        {"a known driver is rewritten", Card, Card, false, {Card + "|Ali|Haulage|0123"}},
        {"in the letter case he is stored in", "S1234567a", "s1234567A", true, {"S1234567a|Ali|Haulage|0123"}},
        // Found by his first 12 characters: the unification's to rewrite.
        {"a longer stored form stays", LongForm, Card, true, {LongForm + "|Old|-|-"}},
        {"and so does a shorter one", Card, LongForm, false, {Card + "|Old|-|-"}},
    };
    // The cases share one database, so both tables are emptied first; a row left from the case
    // before would change which driver is found.
    for (const Case &c : cases) {
        DbConnection().Execute("DELETE FROM VehicleRegistration");
        DbConnection().Execute("DELETE FROM Master");
        if (!c.stored.isEmpty())
            MasterRow(c.stored, "Old").Insert();
        records::VehicleValues entry = Entry(c.typed, "B01");
        // Blanks are put around three values to show that Master gets them trimmed: "  Ali " is
        // expected as "Ali".
        entry.name = "  Ali ";
        entry.company = " Haulage";
        entry.contactNo = "0123 ";
        if (c.newEntry) {
            EXPECT_EQ(SaveNewEntry(DbConnection(), entry), records::VehicleOutcome::Saved) << c.name;
        } else {
            OpenEntry(c.typed, "B01");
            // The table holds just the row inserted above, so the query needs no condition to find
            // its key.
            const qint64 vrId = DbConnection().ExecuteScalar("SELECT VRId FROM VehicleRegistration").ToLong();
            EXPECT_EQ(records::SaveEntryEdit(DbConnection(), vrId, entry), records::VehicleOutcome::Saved) << c.name;
        }
        EXPECT_EQ(TableRows("Master", "Id"), c.master) << c.name;
    }
}

TEST_F(VehicleRecordsTest, TheLookupsFindOpenEntriesUnderEitherFormOfTheNumber)
{
    OpenEntry(LongForm, "B01");
    // Inserted after the open entry and so the newer row: NewestVisit must answer B09 from here,
    // not B01 from the open entry.
    FinishedVisit(Card);
    EXPECT_EQ(records::OpenEntryUnderNumber(DbConnection(), Card), LongForm);
    EXPECT_EQ(records::OpenEntryUnderNumber(DbConnection(), LongForm), LongForm);
    // Eleven characters are no card number, so the longer stored form is not matched even though
    // it begins with them.
    EXPECT_EQ(records::OpenEntryUnderNumber(DbConnection(), Card.left(11)), std::nullopt);
    // The only row stored under the first 12 characters is the finished visit, which does not
    // count as open.
    EXPECT_EQ(records::OpenEntryUnderFirst12(DbConnection(), LongForm), std::nullopt);
    // Moves the open entry from the long form to the card number, so the same call now finds it.
    DbConnection().Execute("UPDATE VehicleRegistration SET IDNo = ? WHERE IDNo = ?", {Card, LongForm});
    EXPECT_EQ(records::OpenEntryUnderFirst12(DbConnection(), LongForm), Card);
    EXPECT_TRUE(records::HasOpenEntry(DbConnection(), Card));
    EXPECT_FALSE(records::HasOpenEntry(DbConnection(), QString()));
    // The newest row of the number, open or not.
    EXPECT_EQ(records::NewestVisit(DbConnection(), Card)->badgeNo, "B09");
    EXPECT_EQ(records::NewestFinishedVisit(DbConnection(), Card)->name, "Earlier");
}

// Guards the speed of the number lookups: an index on an expression serves only a compare written
// with that same expression, so a changed spelling would still give right answers but read the
// whole table.
TEST_F(VehicleRecordsTest, TheTwelveCharacterComparesReadTheExpressionIndex)
{
    if (DbConnection().engine() != db::Engine::SQLite)
        GTEST_SKIP() << "the plan is SQLite's";
    // Rewrite turns the {first12(...)} marks into the engine's own SQL. The placeholder becomes a
    // literal, since the plan is asked for without bound values.
    auto plan = [](const char *sql) {
        return QueryPlan(DbConnection().dialect().Rewrite(QLatin1String(sql)).replace('?', "'800101015555'"));
    };
    for (const char *sql : {"SELECT IDNo FROM VehicleRegistration WHERE {first12(IDNo)} = {first12(?)}",
                            "SELECT Id FROM Master WHERE {first12(Id)} = {first12(?)}"})
        EXPECT_TRUE(plan(sql).contains("USING INDEX")) << plan(sql).toStdString();
}

TEST_F(VehicleRecordsTest, ABadgeIsHeldByAVisitorOnSiteOrAnotherVehicleInside)
{
    OpenEntry(Card, "B01");
    // B02 is worn by a visitor, so it is held through Registration while B01 is held through
    // VehicleRegistration; both sources are thereby tested.
    RegistrationRow("900101015555", "B02", Monday, QTime(9, 0)).Insert();
    EXPECT_TRUE(records::BadgeHeld(DbConnection(), "B01"));
    EXPECT_TRUE(records::BadgeHeld(DbConnection(), "b01"));        // the database's text compare
    EXPECT_FALSE(records::BadgeHeld(DbConnection(), "B01", Card)); // the vehicle's own
    EXPECT_TRUE(records::BadgeHeld(DbConnection(), "B02"));
    // The exception covers vehicle entries of that number only. A visitor's hold on B02 stands
    // whatever number is passed.
    EXPECT_TRUE(records::BadgeHeld(DbConnection(), "B02", Card));
    EXPECT_FALSE(records::BadgeHeld(DbConnection(), "B03"));
    EXPECT_FALSE(records::BadgeHeld(DbConnection(), QString()));
    // B01 appears in this list and in the next one: this one leaves out visitors' badges only, so
    // a caller looking for free badges must take away BadgesInside as well.
    EXPECT_EQ(records::BadgesNoVisitorWears(DbConnection()), (QStringList{"B01", "B03"}));
    EXPECT_EQ(records::BadgesInside(DbConnection()), QStringList{"B01"});
}

TEST_F(VehicleRecordsTest, ANewEntryWritesMasterTheRowAndTheUnificationTogether)
{
    FinishedVisit(LongForm);
    EXPECT_EQ(SaveNewEntry(DbConnection(), Entry(Card, "B01"), RewriteRows), records::VehicleOutcome::Saved);
    // In SQL a Null in a || chain makes the whole text Null, so this one compare also shows that
    // each of the six columns was filled.
    EXPECT_EQ(Column("SELECT IDNo || '|' || BadgeNo || '|' || Remarks || '|' || Location_In || '|' || Date_In || "
                     "'|' || Time_In FROM VehicleRegistration WHERE Date_Out IS NULL"),
              QStringList{Card + "|B01|entry remark|Store|2026-01-05|08:15:00"});
    EXPECT_EQ(Column("SELECT Id || '|' || Name || '|' || contact FROM Master"), QStringList{Card + "|Ali|0123"});
    // The earlier visit under the longer form was unified to the card number.
    EXPECT_EQ(Column("SELECT DISTINCT IDNo FROM VehicleRegistration"), QStringList{Card});
}

// Each refused call breaks one rule only: the first has a free badge, the next two a number not
// yet inside, with B01 held by a vehicle and B02 by a visitor.
TEST_F(VehicleRecordsTest, ANewEntryIsRefusedForADriverInsideOrABadgeInUse)
{
    OpenEntry(Card, "B01");
    RegistrationRow("900101015555", "B02", Monday, QTime(9, 0)).Insert();
    const QStringList before = Vehicles();
    EXPECT_EQ(SaveNewEntry(DbConnection(), Entry(Card, "B03")), records::VehicleOutcome::DriverInside);
    EXPECT_EQ(SaveNewEntry(DbConnection(), Entry("700101015555", "B01")), records::VehicleOutcome::BadgeInUse);
    EXPECT_EQ(SaveNewEntry(DbConnection(), Entry("700101015555", "B02")), records::VehicleOutcome::BadgeInUse);
    EXPECT_EQ(Vehicles(), before);
    // A failed unification takes the whole entry back.
    EXPECT_EQ(SaveNewEntry(DbConnection(), Entry("700101015555", "B03"), [](const QString &) { return false; }),
              records::VehicleOutcome::NotUnified);
    // Unification runs after the Master row and the entry are written, so unchanged tables show
    // that both were rolled back.
    EXPECT_EQ(Vehicles(), before);
}

TEST_F(VehicleRecordsTest, TheIndexesKeepOneOpenEntryPerBadgeAndPerNumber)
{
    OpenEntry(Card, "B01");
    // The first pair repeats the number with a free badge, the second the badge with a new number,
    // so each insert can hit only one of the two indexes.
    for (const auto &entry : {std::pair<QString, QString>{Card, "B02"}, {"700101015555", "B01"}})
        EXPECT_EQ(core::testing::ErrorOf([&] { OpenEntry(entry.first, entry.second); }), db::errors::DuplicateKey)
            << entry.first.toStdString();
    // Finished visits and exit-only rows are not held to it.
    FinishedVisit(Card);
    // The same number and badge B09 a second time. Both rows have a Date_Out, which puts them
    // outside the partial indexes.
    FinishedVisit(Card);
}

TEST_F(VehicleRecordsTest, TwoDesksRacingForOneBadgeLetExactlyOneIn)
{
    const QString link = DbConnection().ConnectionString();
    // Two different drivers, so the badge is the only thing they can clash on.
    const QString ids[] = {"700101015555", "600101015555"};
    records::VehicleOutcome outcomes[2];
    QString errors[2];
    // Holds each thread until both have opened their connection, so that the two saves start as
    // close together as possible.
    std::barrier start(2);
    std::vector<std::thread> desks;
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    for (int i = 0; i < 2; ++i)
        desks.emplace_back([&, i] {
            db::Connection desk;
            try {
                desk.Open(link);
                start.arrive_and_wait();
                // Each thread writes only its own slot, and the slots are read after the joins, so
                // no lock is needed.
                outcomes[i] = SaveNewEntry(desk, Entry(ids[i], "B01"));
            } catch (const core::RuntimeError &e) {
                // An exception leaving a thread's function would end the whole program, so its
                // text is kept and checked on the main thread.
                errors[i] = e.Description();
            }
        });
    for (std::thread &desk : desks)
        desk.join();
    // The loser must get an outcome, not an error: a duplicate key raised by the index has to
    // reach the caller as BadgeInUse.
    EXPECT_EQ(errors[0] + errors[1], QString());
    const int saved = int(outcomes[0] == records::VehicleOutcome::Saved) +
                      int(outcomes[1] == records::VehicleOutcome::Saved);
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(outcomes[0] == records::VehicleOutcome::BadgeInUse ||
                outcomes[1] == records::VehicleOutcome::BadgeInUse);
    EXPECT_EQ(Column("SELECT COUNT(*) FROM VehicleRegistration WHERE BadgeNo = 'B01'"), QStringList{"1"});
}

TEST_F(VehicleRecordsTest, AnExitCompletesAnEntryOnlyWhileItIsOpen)
{
    OpenEntry(Card, "B01");
    const qint64 vrId = DbConnection().ExecuteScalar("SELECT VRId FROM VehicleRegistration").ToLong();
    EXPECT_EQ(SaveExit(DbConnection(), vrId, Exit(Card, "B01")), records::VehicleOutcome::Saved);
    // Remarks is one column for both sides, so the exit's text stands in it, while Date_In keeps
    // the value from the entry.
    EXPECT_EQ(Column("SELECT Remarks || '|' || Date_In || '|' || Date_Out || '|' || Time_Out || '|' || KeyedBy_Out "
                     "FROM VehicleRegistration"),
              QStringList{"exit remark|2026-01-05|2026-01-05|17:05:00|GUARD"});
    // A second desk that showed the same entry finds it let out already.
    const QStringList before = Vehicles();
    EXPECT_EQ(SaveExit(DbConnection(), vrId, Exit(Card, "B01")), records::VehicleOutcome::NotFound);
    EXPECT_EQ(Vehicles(), before);
}

TEST_F(VehicleRecordsTest, AnExitWithoutAnEntryAddsAnExitOnlyRow)
{
    // The values carry badge B01, but the row below shows "-" in the badge column and in the entry
    // columns: an exit without an entry stores no badge.
    EXPECT_EQ(SaveExit(DbConnection(), 0, Exit(Card, "B01")), records::VehicleOutcome::Saved);
    EXPECT_EQ(TableRows("VehicleRegistration", "VRId"),
              QStringList{"1|" + Card +
                          "|Ali|Haulage|-|0123|WXY 1234|LORRY|-|-|exit remark|-|-|-|-|DO2|INV2|Gate 2|GUARD|"
                          "2026-01-05|17:05:00"});
    // Not an open entry, and not among the numbers Edit and Delete offer.
    EXPECT_FALSE(records::HasOpenEntry(DbConnection(), Card));
    EXPECT_EQ(records::OpenEntryIds(DbConnection()), QStringList());
}

// Relies on the keys running from 1 in a fresh table: the open entry is row 1, the finished visit
// row 2.
TEST_F(VehicleRecordsTest, ADeleteSaysWhetherTheNumberKeepsARow)
{
    OpenEntry(Card, "B01");
    FinishedVisit(Card);
    bool remaining = false;
    // Row 2 has the same number and is still there, so remaining becomes true; once row 2 is
    // deleted below, it becomes false.
    EXPECT_EQ(records::DeleteVisit(DbConnection(), 1, false, Card, remaining), records::VehicleOutcome::Saved);
    EXPECT_TRUE(remaining);
    // A finished visit is not deleted as an open entry, nor twice.
    EXPECT_EQ(records::DeleteVisit(DbConnection(), 2, false, Card, remaining), records::VehicleOutcome::NotFound);
    EXPECT_EQ(records::DeleteVisit(DbConnection(), 2, true, Card, remaining), records::VehicleOutcome::Saved);
    EXPECT_FALSE(remaining);
    EXPECT_EQ(records::DeleteVisit(DbConnection(), 2, true, Card, remaining), records::VehicleOutcome::NotFound);
}

TEST_F(VehicleRecordsTest, EveryWriteFailsAsAWhole)
{
    OpenEntry(Card, "B01");
    FinishedVisit(LongForm);
    MasterRow(LongForm, "Ali").Insert();
    // One call for each kind of write, with both forms of SaveExit: row 1 is the open entry, row 2
    // the finished visit, and 0 asks for an exit-only row.
    const std::function<void()> writes[] = {
        [] { SaveNewEntry(DbConnection(), Entry(Card, "B02")); },
        [] { records::SaveEntryEdit(DbConnection(), 1, Entry(Card, "B03")); },
        [] { SaveExit(DbConnection(), 1, Exit(Card, "B01")); },
        [] { SaveExit(DbConnection(), 0, Exit("700101015555", "")); },
        [] { records::SaveExitEdit(DbConnection(), 2, Exit(LongForm, "B09")); },
        [] {
            bool remaining;
            records::DeleteVisit(DbConnection(), 2, true, LongForm, remaining);
        },
    };
    // Gives the open entry another number, so that the new entry for Card is not turned away as
    // DriverInside before it writes anything. The lambdas run only in the loop below and so see
    // this change.
    DbConnection().Execute("UPDATE VehicleRegistration SET IDNo = '900101015555' WHERE VRId = 1");
    for (const auto &write : writes)
        EveryStepFailsCleanly(Vehicles, write, {});
}

} // namespace
} // namespace desk::testing
