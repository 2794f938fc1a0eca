/*
 * Seeds master and visit rows, runs the migration and reads the visits back as joined text to
 * compare with expected rows. The tests share the fixture's three master rows, which is where
 * their counts of 3 come from. They cover which columns are filled, which identity numbers match,
 * that a failing database call undoes the run, and the window that performs the migration from a
 * data link file.
 */
#include "migrate/frm_migrate.h"
#include "migrate/migration.h"

#include "db/create_database.h"

#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/db/datalink.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"
#include "platform/db/testing/engine_fixture.h"
#include "platform/forms/testing.h"

namespace migrate {
namespace {

using forms::testing::Click;

class MigrationTest : public db::testing::EngineTest {
protected:
    void SetUp() override
    {
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before the connection is used.
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        schema::CreateTables(conn);
        Master("A1", "O'Hara & Sons", "012-3");
        Master("B2", core::Value(), core::Value()); // neither company nor contact
        Master("C3", "Cee", "033");                 // no visits
        Visit("RegistrationOut", "A1", "IN1", core::Value(), core::Value(), core::Value());
        Visit("RegistrationOut", "A1", "IN2", "OUT9", "Recorded Co", ""); // a check-out recorded
        Visit("RegistrationOut", "B2", "IN3", "", "", "");
        Visit("RegistrationOut", "A12", "IN4", core::Value(), core::Value(), core::Value()); // a longer number
        Visit("ARCHREG", "A1", "IN5", core::Value(), core::Value(), core::Value());
    }
    void Master(const QString &id, const core::Value &company, const core::Value &contact)
    {
        conn.Execute("INSERT INTO Master (Id, Name, Company, contact) VALUES (?, 'x', ?, ?)", {id, company, contact});
    }
    // The values in and out go to KeyedBy and KeyedOutBy, while the dates and times are fixed.
    // Giving each visit its own KeyedBy value keeps the order of Visits definite.
    void Visit(const QString &table, const QString &id, const QString &in, const core::Value &out,
               const core::Value &company, const core::Value &contact)
    {
        conn.Execute(QString("INSERT INTO %1 (Id, DateIn, TimeIn, DateOut, TimeOut, KeyedBy, KeyedOutBy, CompanyName, "
                             "ContactNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                         .arg(table),
                     {id, QDate(2026, 1, 2), QTime(8, 0), QDate(2026, 1, 2), QTime(9, 0), in, out, company, contact});
    }
    // Each visit as "id keyedOutBy company contact", Null shown as "<null>".
    QStringList Visits(const QString &table)
    {
        db::Recordset rs;
        rs.Open("SELECT Id, KeyedOutBy, CompanyName, ContactNo FROM " + table + " ORDER BY KeyedBy", {}, conn);
        QStringList rows;
        for (qint64 r = 0; r < rs.RecordCount(); ++r) {
            QStringList v;
            // Null and empty text must stay apart: B2 is filled with "" and reads "B2|IN3||",
            // while the unmatched A12 keeps its Nulls.
            for (int c = 0; c < 4; ++c)
                v << (rs.ValueAt(r, c).IsNull() ? "<null>" : rs.ValueAt(r, c).ToString());
            rows << v.join('|');
        }
        return rows;
    }
};
CALVANE_BOTH_ENGINES(MigrationTest);

TEST_P(MigrationTest, FillsOnlyTheEmptyColumnsOfEveryFinishedVisit)
{
    std::vector<std::pair<qint64, qint64>> steps;
    // The result counts master rows, not changed visits, so C3 counts without visits and a
    // repeated run gives 3 again. Three rows fit in one chunk, so progress goes from 0 straight to
    // 3.
    EXPECT_EQ(Migrate(conn, [&](qint64 done, qint64 total) { steps.emplace_back(done, total); }), 3);
    EXPECT_EQ(steps.front(), std::make_pair(qint64(0), qint64(3)));
    EXPECT_EQ(steps.back(), std::make_pair(qint64(3), qint64(3)));
    // The OUT9 visit keeps its user and company and gains just the contact, because each column is
    // judged by itself. B2 takes its check-out user from IN3 but has only empty text to take for
    // the other two.
    const QStringList expected{"A1|IN1|O'Hara & Sons|012-3", "A1|OUT9|Recorded Co|012-3", "B2|IN3||",
                               "A12|<null>|<null>|<null>"};
    EXPECT_EQ(Visits("RegistrationOut"), expected);
    EXPECT_EQ(Visits("ARCHREG"), QStringList({"A1|IN5|O'Hara & Sons|012-3"}));
    // A second run writes nothing new.
    EXPECT_EQ(Migrate(conn), 3);
    EXPECT_EQ(Visits("RegistrationOut"), expected);
}

TEST_P(MigrationTest, AVisitTakesOnlyTheMasterRowOfItsIdentityNumberCaseIncluded)
{
    Master("880101-14-55AB", "Upper Co", "055");
    // Where the letter case differs from the master row, even KeyedOutBy stays Null, although its
    // value would come from the visit itself: without a matching master row the update skips the
    // whole visit.
    struct Case {
        const char *table, *id, *in, *expected;
    } cases[] = {
        {"RegistrationOut", "880101-14-55AB", "J1", "880101-14-55AB|J1|Upper Co|055"},
        {"RegistrationOut", "880101-14-55ab", "J2", "880101-14-55ab|<null>|<null>|<null>"},
        {"RegistrationOut", "880101-14-55Ab", "J3", "880101-14-55Ab|<null>|<null>|<null>"},
        {"ARCHREG", "880101-14-55AB", "J4", "880101-14-55AB|J4|Upper Co|055"},
        {"ARCHREG", "880101-14-55ab", "J5", "880101-14-55ab|<null>|<null>|<null>"},
        {"RegistrationOut", "a1", "J6", "a1|<null>|<null>|<null>"}, // the fixture's master row A1
    };
    for (const Case &c : cases)
        Visit(c.table, c.id, c.in, core::Value(), core::Value(), core::Value());
    Migrate(conn);
    // The fixture's own visits are in the same tables, so each row is looked for instead of
    // comparing the whole list.
    for (const Case &c : cases)
        EXPECT_TRUE(Visits(c.table).contains(c.expected))
            << c.id << " in " << c.table << ": " << Visits(c.table).join(", ").toStdString();
}

TEST_P(MigrationTest, AFailureAtAnyStepChangesNothing)
{
    const QStringList live = Visits("RegistrationOut"), archived = Visits("ARCHREG");
    // Each round makes a later database call fail, until n exceeds the number of calls a run makes
    // and nothing fires. A fault that fired must also have surfaced as RuntimeError, hence the
    // comparison of threw and fired.
    for (int n = 1;; ++n) {
        bool fired = false;
        {
            // The inner block ends this object's life before Visits reads the tables.
            db::testing::FailNthCall fail(n);
            bool threw = false;
            try {
                Migrate(conn);
            } catch (const core::RuntimeError &) {
                threw = true;
            }
            fired = fail.Fired();
            EXPECT_EQ(threw, fired) << "step " << n;
        }
        // A run without a fault has committed its changes, so the loop must end before the tables
        // are compared with their earlier state.
        if (!fired)
            break;
        ASSERT_EQ(Visits("RegistrationOut"), live) << "step " << n;
        ASSERT_EQ(Visits("ARCHREG"), archived) << "step " << n;
    }
}

TEST_P(MigrationTest, TheWindowRunsOnTheDatabaseItsDataLinkNames)
{
    core::SetProgramFolder(folder.path());
    frmMigrate window;
    window.Show();
    EXPECT_EQ(window.Caption(), "Data Migration");
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(window), QStringList());
    {
        // The folder holds no zw.udl yet, so the first click has to end in this message, and the
        // same window must still work on the second.
        forms::testing::ScriptedMessageBoxes boxes;
        forms::testing::ExpectedBox missing;
        missing.text = "Cannot find the data link file \"" + folder.path() + "/zw.udl\"";
        missing.icon = forms::VbCritical;
        missing.title = "Data Migration";
        boxes.Expect(missing);
        Click(window.cmdMigrate);
    }
    db::WriteDataLinkFile(folder.filePath("zw.udl"), db::ResolveConnectionString(connectionString));
    Click(window.cmdMigrate);
    EXPECT_EQ(window.lblStatus.Caption(), "Total 3 of 3 data migrated successfully.");
    EXPECT_EQ(window.ProgressBar1.Value(), window.ProgressBar1.Max());
    EXPECT_EQ(Visits("ARCHREG"), QStringList({"A1|IN5|O'Hara & Sons|012-3"}));
    // Escape closes it after the run, where no window manager gives a close
    // button; another key does not.
    bool unloaded = false;
    QObject::connect(&window, &forms::Window::Unloaded, [&] { unloaded = true; });
    forms::testing::PressKey(window, Qt::Key_A);
    EXPECT_FALSE(unloaded);
    forms::testing::PressKey(window, Qt::Key_Escape);
    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(window.IsLoaded());
    core::SetProgramFolder(QString());
}

} // namespace
} // namespace migrate
