/*
 * Tests the return window against stored releases: what its lists offer, how a tick is stamped,
 * saved and undone, what a failing save leaves behind, and what the search dialog hands back. The
 * fixture stores the releases first and then shows the window. Each test picks a release, mostly
 * by its index in a list, and compares the window or the tables with the expected texts. The tests
 * move the clock themselves, because the return stamps depend on it.
 */
#include "desk/gate/gate_test_support.h"
#include "desk/gate/property/frm_pr_search.h"
#include "desk/gate/property/frm_property_release_in.h"

#include "platform/db/connection.h"

namespace desk::testing {
namespace {

using namespace std::chrono_literals;
using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::ToggleCheck;
using gate::frmPropertyReleaseIn;

class PropertyReleaseInTest : public GateWindowTest {
protected:
    void SetUp() override
    {
        // In the expected texts Monday is 5 January 2026, so Sunday is the 4th and Saturday the
        // 3rd.
        GateWindowTest::SetUp();
        // Two open releases on Sunday (the first with a line back and one not
        // returnable), one on Saturday, one all back and one never returnable.
        sunday = AddRelease("B-2", "E7", Monday.addDays(-1));
        AddReleasedLine(sunday, 1, true);
        AddReleasedLine(sunday, 2, true, true);
        AddReleasedLine(sunday, 3, false);
        AddReleasedLine(sunday, 4, true);
        second = AddRelease("B-1", "E9", Monday.addDays(-1));
        AddReleasedLine(second, 1, true);
        saturday = AddRelease("B-1", "E8", Monday.addDays(-2));
        AddReleasedLine(saturday, 1, true);
        // These two must stay out of the lists: B-4, B-5, E4, E5 and 2 January appear in none of
        // the expected ones.
        AddReleasedLine(AddRelease("B-4", "E4", Monday.addDays(-3)), 1, true, true);
        AddReleasedLine(AddRelease("B-5", "E5", Monday.addDays(-3)), 1, false);
        window.Show();
    }
    QStringList Shown() const
    {
        // The expected lists in the tests follow this order: bearer, requester, day.
        return {window.cboIdenNo.Text(),  window.txtName.Text(), window.txtCompany.Text(),    window.cboEmpNo.Text(),
                window.txtEmpName.Text(), window.txtDept.Text(), window.cboDateRelease.Text()};
    }

    qint64 sunday = 0, second = 0, saturday = 0;
    frmPropertyReleaseIn window;
};

TEST_F(PropertyReleaseInTest, TheListsOfferTheOpenReleasesAscendingAndADayShowsItsFirstRelease)
{
    EXPECT_EQ(window.Caption(), "Property Release (Return Tracking)");
    EXPECT_EQ(ComboItems(window.cboIdenNo), QStringList({"B-1", "B-2"}));
    EXPECT_EQ(ComboItems(window.cboEmpNo), QStringList({"E7", "E8", "E9"}));
    EXPECT_EQ(ComboItems(window.cboDateRelease), QStringList({"03 Jan 2026", "04 Jan 2026"}));
    EXPECT_EQ(window.lvwPropertyDetail.ListCount(), 0);

    // Index 1 is 4 January, which has two releases. B-2 with E7 is expected, the one stored first,
    // although B-1 sorts before it.
    window.cboDateRelease.SetListIndex(1);
    EXPECT_EQ(Shown(), QStringList({"B-2", "Bearer", "Carrier", "E7", "", "", "04 Jan 2026"}));
    // Counted from 0, column 1 is the release id, 2 the line number, 7 the day of return and 8 its
    // time; later tests use these indexes.
    EXPECT_EQ(ListRows(window.lvwPropertyDetail),
              QStringList({QStringLiteral("|%1|1|M1|Item 1|1|12 Jan 2026|||").arg(sunday),
                           QStringLiteral("|%1|2|M2|Item 2|1|12 Jan 2026|05 Jan 2026|04:00 PM|").arg(sunday),
                           QStringLiteral("|%1|4|M4|Item 4|1|12 Jan 2026|||").arg(sunday)}));
    EXPECT_EQ(QList<bool>({window.lvwPropertyDetail.Checked(0), window.lvwPropertyDetail.Checked(1)}),
              QList<bool>({false, true}));

    window.cboEmpNo.SetListIndex(1);
    EXPECT_EQ(Shown(), QStringList({"B-1", "Bearer", "Carrier", "E8", "", "", "03 Jan 2026"}));
    EXPECT_EQ(CaptionsThatDoNotFit(window), QStringList());
}

TEST_F(PropertyReleaseInTest, ATickIsSavedWithItsTimeAndAnUntickOfTheSameDaySavesNull)
{
    window.cboIdenNo.SetListIndex(1);
    ToggleCheck(window.lvwPropertyDetail, 0);
    clock.Advance(10h); // saved after midnight: the tick's day and time stay
    Click(window.cmdSave);
    // The tick was made on 5 January at 14:35 and the save came ten hours later, at 00:35 on the
    // 6th; the stored stamp is that of the tick.
    EXPECT_EQ(Column("SELECT PRReturnDate || ' ' || PRReturnTime FROM PropertyRelease_Details WHERE LineNo = 1 AND "
                     "PRId = " +
                     QString::number(sunday)),
              QStringList({"2026-01-05 14:35:00"}));
    EXPECT_EQ(window.cboIdenNo.Text(), "B-2"); // a line is still out

    // The clock goes back to Monday because only a return of the same day can be undone; at 00:35
    // on the 6th this untick would be refused.
    clock.SetNow(QDateTime(Monday, QTime(15, 0)));
    ToggleCheck(window.lvwPropertyDetail, 0);
    EXPECT_EQ(window.lvwPropertyDetail.SubItem(0, 7), "");
    Click(window.cmdSave);
    EXPECT_EQ(Column("SELECT count(*) FROM PropertyRelease_Details WHERE PRReturnDate IS NULL AND PRReturnTime IS NULL "
                     "AND LineNo = 1 AND PRId = " +
                     QString::number(sunday)),
              QStringList({"1"}));

    // A return of an earlier day cannot be undone here.
    clock.SetNow(QDateTime(Monday.addDays(1), QTime(9, 0)));
    // Row 1 came back on 5 January and the clock now says the 6th, so the tick stays, with its
    // stamp.
    ToggleCheck(window.lvwPropertyDetail, 1);
    EXPECT_TRUE(window.lvwPropertyDetail.Checked(1));
    EXPECT_EQ(window.lvwPropertyDetail.SubItem(1, 7) + ' ' + window.lvwPropertyDetail.SubItem(1, 8),
              "05 Jan 2026 04:00 PM");
}

TEST_F(PropertyReleaseInTest, TheLastLineBackEmptiesTheWindowAndTheReleaseLeavesTheLists)
{
    window.cboEmpNo.SetListIndex(2); // E9: one line
    ToggleCheck(window.lvwPropertyDetail, 0);
    Click(window.cmdSave);
    EXPECT_EQ(window.lvwPropertyDetail.ListCount(), 0);
    EXPECT_EQ(window.txtName.Text() + window.txtCompany.Text(), "");
    EXPECT_EQ(ComboItems(window.cboEmpNo), QStringList({"E7", "E8"}));
    EXPECT_EQ(ComboItems(window.cboIdenNo), QStringList({"B-1", "B-2"})); // B-1 has another open release

    Click(window.cmdSave); // nothing shown: the lists are read again
    // 4 January is still offered although E9's release is closed, because E7's release of that day
    // has lines out.
    EXPECT_EQ(ComboItems(window.cboDateRelease), QStringList({"03 Jan 2026", "04 Jan 2026"}));
}

TEST_F(PropertyReleaseInTest, ASaveFailingAtAnyStepWritesNothing)
{
    window.cboIdenNo.SetListIndex(1);
    ToggleCheck(window.lvwPropertyDetail, 0);
    ToggleCheck(window.lvwPropertyDetail, 1); // the one back, cleared the same day
    // The save has one return to write and one to clear, so a failure between the two would show
    // up as a half-done change.
    EveryStepFailsCleanly(ReleaseTables, [&] { Click(window.cmdSave); }, {{}, {}, true});
    EXPECT_EQ(Column("SELECT LineNo FROM PropertyRelease_Details WHERE PRReturnDate IS NOT NULL AND PRId = " +
                     QString::number(sunday)),
              QStringList({"1"}));
}

TEST_F(PropertyReleaseInTest, AStampThatDoesNotReadAsATimeStopsTheSaveBeforeItWrites)
{
    window.cboIdenNo.SetListIndex(1);
    ToggleCheck(window.lvwPropertyDetail, 0);
    // The tick has just stamped this row, so the text must be replaced after the toggle. The
    // desk's own form would be "02:35 PM".
    window.lvwPropertyDetail.SetSubItem(0, 8, "14:35"); // the 24-hour clock is not the desk's
    const QStringList before = ReleaseTables();
    // The expected box is announced before the click, since it comes up during the save.
    boxes->Expect(ErrorBox(13, "Type mismatch: \"14:35\" is not a time"));
    Click(window.cmdSave);
    EXPECT_EQ(ReleaseTables(), before);
}

TEST_F(PropertyReleaseInTest, TheSearchDialogsChoiceIsShown)
{
    // The steps for the dialog are set up first, because it opens and closes within the click on
    // cmdSearch. The lower-case "e8" must still find E8.
    windows.On<gate::frmPRSearch>([](gate::frmPRSearch &search) {
        search.cboSearchBy.SetText("Employee Number");
        search.cboSearchWord.SetText("e8");
        Click(search.cmdSearch);
        Click(search.cmdOK);
    });
    Click(window.cmdSearch);
    EXPECT_EQ(Shown(), QStringList({"B-1", "Bearer", "Carrier", "E8", "", "", "03 Jan 2026"}));
    EXPECT_EQ(window.lvwPropertyDetail.ListCount(), 1);
    EXPECT_EQ(window.lvwPropertyDetail.SubItem(0, 1), QString::number(saturday));
}

} // namespace
} // namespace desk::testing
