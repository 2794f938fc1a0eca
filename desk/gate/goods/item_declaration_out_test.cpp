/*
 * Tests the window that records which declared items a visitor takes out, and the rule behind its
 * tick boxes. A table drives TickRule directly; the other tests work the window's controls and
 * then read the declaration tables back. The window is reached in two ways: CheckOut makes it by
 * name and hands it the visitor's details, as the registration desk does, while SearchWayTest
 * shows it with nothing handed over and picks the visitor in the window. A message box is expected
 * before the click that raises it, and the test clock supplies the days and times that get
 * stamped.
 */
#include "desk/gate/gate_test_support.h"
#include "desk/gate/gate_windows.h"
#include "desk/gate/goods/frm_item_declaration_out.h"
#include "desk/gate/goods/frm_item_declared_search.h"
#include "desk/gate/tick_rule.h"

#include "desk/base/session.h"
#include "desk/common/window_catalog.h"
#include "desk/common/window_interfaces.h"
#include "platform/db/connection.h"
#include "platform/forms/show.h"

namespace desk::testing {
namespace {

using namespace std::chrono_literals;
using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::ToggleCheck;
using gate::frmItemDeclarationOut;
using gate::TickOutcome;

const QString Visitor = QStringLiteral("800101015001");

// One call of the rule: the state of the tick box, the day text the row shows at that moment, and
// the outcome that must follow.
struct TickCase {
    bool ticked;
    const char *shownDay;
    TickOutcome outcome;
};

TEST(TickRule, StampsClearsTheDaysOwnAndTicksAnEarlierDayAgain)
{
    // Fixed, so that "05 Jan 2026" is the day's own stamp and "04 Jan 2026" an earlier one.
    const QDate today(2026, 1, 5);
    // A set tick stamps whatever day is shown. A removed tick depends on the trimmed text: today's
    // day is cleared even with spaces around it, an earlier day asks for the tick back, and a
    // blank has nothing to undo.
    const TickCase cases[] = {
        {true, "", TickOutcome::Stamp},
        {true, "02 Jan 2026", TickOutcome::Stamp},
        {false, "05 Jan 2026", TickOutcome::Clear},
        {false, " 05 Jan 2026 ", TickOutcome::Clear},
        {false, "04 Jan 2026", TickOutcome::TickAgain},
        {false, "   ", TickOutcome::Nothing},
        {false, "", TickOutcome::Nothing},
    };
    // The loop goes on after a mismatch, so the failing case's tick and day are added to the
    // message to tell the rows apart.
    for (const TickCase &c : cases)
        EXPECT_EQ(gate::TickRule(c.ticked, c.shownDay, today), c.outcome) << c.ticked << " '" << c.shownDay << "'";
}

class ItemDeclarationOutTest : public GateWindowTest {
protected:
    // The registration desk's check-out: the window made by name, handed the
    // pending declaration, shown with the script.
    void CheckOut(int pendingId, const std::function<void(frmItemDeclarationOut &)> &script)
    {
        // An ASSERT leaves this helper but not the test that called it.
        std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("frmItemDeclarationOut"));
        ASSERT_TRUE(window);
        // The spaces around the texts are deliberate: the window must show them trimmed, which the
        // first check-out test verifies.
        Face<ItemDeclarationOutFace>(*window).InitParameter(pendingId, " " + Visitor + " ", " Tan ", " Acme ",
                                                            "05 Jan 2026");
        // The script has to be registered before ShowModal, because it works the window while that
        // call is still running.
        windows.On<frmItemDeclarationOut>(script);
        forms::ShowModal(*window, nullptr);
    }

    // Columns 8 and 9 hold the day and time an item was taken out. Both are empty until the row is
    // ticked.
    static QString Day(const frmItemDeclarationOut &w, int row) { return w.lvwItemDeclaration.SubItem(row, 8); }
    static QString Time(const frmItemDeclarationOut &w, int row) { return w.lvwItemDeclaration.SubItem(row, 9); }

    const QString question = QStringLiteral("Some Item declared NOT taken out. Continue register out?");
};

// Follows one check-out through both answers to the question, and shows that a line keeps the
// moment of its tick while the declaration gets the moment of the save.
TEST_F(ItemDeclarationOutTest, ACheckOutTickingOneOfTwoAsksThenStoresTheTickNotTheSave)
{
    // The false makes the declaration one that is not yet out, so its FlagOut starts as 0.
    const qint64 pending = AddDeclaration(Visitor, false, Monday);
    AddDeclaredLine(pending, 1);
    AddDeclaredLine(pending, 2);
    CheckOut(int(pending), [&](frmItemDeclarationOut &w) {
        EXPECT_EQ(w.Caption(), "Item Declaration [Out]");
        EXPECT_EQ(w.cmdOK.Caption(), "OK");
        EXPECT_FALSE(w.fraSearch.Visible());
        EXPECT_FALSE(w.cboIdNo.Enabled() || w.txtName.Enabled() || w.cboCompany.Enabled() || w.cboDateIn.Enabled());
        EXPECT_EQ(QStringList({w.cboIdNo.Text(), w.txtName.Text(), w.cboCompany.Text(), w.cboDateIn.Text()}),
                  QStringList({Visitor, "Tan", "Acme", "05 Jan 2026"}));
        EXPECT_EQ(ListRows(w.lvwItemDeclaration),
                  QStringList({QStringLiteral("|%1|1|M1|D1|1||05 Jan 2026||").arg(pending),
                               QStringLiteral("|%1|2|M2|D2|1||05 Jan 2026||").arg(pending)}));
        ToggleCheck(w.lvwItemDeclaration, 0);
        EXPECT_EQ(Day(w, 0) + ' ' + Time(w, 0), "05 Jan 2026 02:35 PM");
        // Moves the clock from 14:35, when the row was ticked, to 14:38, so the two times can be
        // told apart in the tables.
        clock.Advance(3min);
        // No: nothing written, the ticks stay.
        boxes->Expect(Box(question, forms::VbQuestion, forms::VbNo));
        Click(w.cmdOK);
        EXPECT_TRUE(w.IsLoaded());
        EXPECT_TRUE(w.lvwItemDeclaration.Checked(0));
        EXPECT_EQ(Column("SELECT FlagOut FROM ItemDeclaration_Master"), QStringList({"0"}));
        EXPECT_EQ(CaptionsThatDoNotFit(w), QStringList());
        // The same click again, now answered Yes: the declaration is written and the window
        // closes.
        boxes->Expect(Box(question, forms::VbQuestion, forms::VbYes));
        Click(w.cmdOK);
        EXPECT_FALSE(w.IsLoaded());
    });
    EXPECT_EQ(Column("SELECT FlagOut || '|' || KeyedByOut || '|' || DateOut FROM ItemDeclaration_Master"),
              QStringList({"1|GUARD|2026-01-05"}));
    // The declaration carries the time of the save, 14:35 plus the three minutes.
    EXPECT_EQ(Column("SELECT TimeOut FROM ItemDeclaration_Master"), QStringList({"14:38:00"}));
    // The ticked line was stamped at 14:35 and keeps that time although it was written at 14:38.
    EXPECT_EQ(Column("SELECT LineNo || '|' || ItemDateOut FROM ItemDeclaration_Details WHERE ItemTimeOut = '14:35:00'"),
              QStringList({"1|2026-01-05"}));
    EXPECT_EQ(Column("SELECT LineNo FROM ItemDeclaration_Details WHERE ItemDateOut IS NULL"), QStringList({"2"}));
}

TEST_F(ItemDeclarationOutTest, AVisitorWithOnlyAnItemLeftBehindChecksOutItsLineAlone)
{
    // The true marks the declaration as already out; its one line has no day out, which makes it
    // an item left behind a week ago.
    const qint64 earlier = AddDeclaration(Visitor, true, Monday.addDays(-7));
    AddDeclaredLine(earlier, 1);
    // With 0 there is no pending declaration, so the list can hold just the line left behind.
    CheckOut(0, [&](frmItemDeclarationOut &w) {
        ASSERT_EQ(w.lvwItemDeclaration.ListCount(), 1);
        ToggleCheck(w.lvwItemDeclaration, 0);
        Click(w.cmdOK); // every line ticked: no question
        EXPECT_FALSE(w.IsLoaded());
    });
    // Still blank, which shows that OK stamped the line and left the earlier declaration itself
    // alone.
    EXPECT_EQ(Column("SELECT KeyedByOut FROM ItemDeclaration_Master"), QStringList({""}));
    EXPECT_EQ(Column("SELECT ItemDateOut FROM ItemDeclaration_Details"), QStringList({"2026-01-05"}));
}

// Row 0 is unticked on the day of its tick and loses the stamp. Row 1 is unticked after midnight,
// when the stamp belongs to an earlier day and must survive.
TEST_F(ItemDeclarationOutTest, AnUntickTheSameDayClearsTheStampButATickOfAnEarlierDayStays)
{
    const qint64 pending = AddDeclaration(Visitor, false, Monday);
    AddDeclaredLine(pending, 1);
    AddDeclaredLine(pending, 2);
    CheckOut(int(pending), [&](frmItemDeclarationOut &w) {
        ToggleCheck(w.lvwItemDeclaration, 0);
        ToggleCheck(w.lvwItemDeclaration, 0);
        EXPECT_FALSE(w.lvwItemDeclaration.Checked(0));
        EXPECT_EQ(Day(w, 0) + Time(w, 0), "");
        // Two minutes across midnight are enough: what counts is the calendar day, not the time
        // that has passed.
        clock.SetNow(QDateTime(Monday, QTime(23, 59)));
        ToggleCheck(w.lvwItemDeclaration, 1);
        clock.SetNow(QDateTime(Monday.addDays(1), QTime(0, 1)));
        ToggleCheck(w.lvwItemDeclaration, 1);
        // The untick is turned back into a tick, and the stamp of 11:59 PM the evening before is
        // unchanged.
        EXPECT_TRUE(w.lvwItemDeclaration.Checked(1));
        EXPECT_EQ(Day(w, 1) + ' ' + Time(w, 1), "05 Jan 2026 11:59 PM");
        Click(w.cmdCancel);
    });
    // Both lines are still without a day out: ticks live in the list until OK, and Cancel drops
    // them.
    EXPECT_EQ(Column("SELECT count(*) FROM ItemDeclaration_Details WHERE ItemDateOut IS NULL"), QStringList({"2"}));
}

TEST_F(ItemDeclarationOutTest, AFailureAtAnyStepOfOkWritesNothingAndKeepsTheWindowOpen)
{
    const qint64 pending = AddDeclaration(Visitor, false, Monday);
    AddDeclaredLine(pending, 1);
    AddDeclaredLine(pending, 2);
    CheckOut(int(pending), [&](frmItemDeclarationOut &w) {
        ToggleCheck(w.lvwItemDeclaration, 1);
        // The question is part of the run because row 0 stays unticked. The checks below then
        // expect a closed window and FlagOut 1, so the helper ends with an OK that went through.
        EveryStepFailsCleanly(DeclarationTables, [&] { Click(w.cmdOK); }, {{question}, {}, true});
        EXPECT_FALSE(w.IsLoaded());
    });
    EXPECT_EQ(Column("SELECT FlagOut FROM ItemDeclaration_Master"), QStringList({"1"}));
}

// The window as opened without a declaration handed over. The fixture stores four declarations, of
// which two give the visitor three open lines, and the other two must stay out of the visitor
// list.
class SearchWayTest : public ItemDeclarationOutTest {
protected:
    void SetUp() override
    {
        ItemDeclarationOutTest::SetUp();
        // Visitor: left behind on Monday at Acme (two lines) and on Tuesday at
        // Bolt; another visitor's all taken out; a third still on site.
        monday = AddDeclaration(Visitor, true, Monday.addDays(-7), "Acme");
        AddDeclaredLine(monday, 1);
        AddDeclaredLine(monday, 2);
        tuesday = AddDeclaration(Visitor, true, Monday.addDays(-6), "Bolt");
        AddDeclaredLine(tuesday, 1);
        // The last argument marks the line as taken out, so this visitor has nothing left to save.
        AddDeclaredLine(AddDeclaration("ALL-OUT", true, Monday), 1, true);
        AddDeclaredLine(AddDeclaration("ON-SITE", false, Monday), 1);
        // Shown after the rows are stored, so that the window can find them when it fills its
        // visitor list.
        window.Show();
    }
    // Kept because the expected rows contain the declaration's id in column 1.
    qint64 monday = 0;
    qint64 tuesday = 0;
    frmItemDeclarationOut window;
};

TEST_F(SearchWayTest, AChosenVisitorListsAllTheirItemsLeftBehindAndADayNarrowsThem)
{
    EXPECT_EQ(window.cmdOK.Caption(), "Save");
    EXPECT_TRUE(window.fraSearch.Visible() && window.cboIdNo.Enabled());
    // ALL-OUT has no open line and ON-SITE is not out yet, so one visitor remains.
    EXPECT_EQ(ComboItems(window.cboIdNo), QStringList({Visitor}));
    EXPECT_EQ(window.lvwItemDeclaration.ListCount(), 0);
    window.cboIdNo.SetListIndex(0);
    // Two lines from Acme and one from Bolt, listed together until a day or company is chosen.
    EXPECT_EQ(window.lvwItemDeclaration.ListCount(), 3);
    EXPECT_EQ(ComboItems(window.cboCompany), QStringList({"Acme", "Bolt"}));
    EXPECT_EQ(ComboItems(window.cboDateIn), QStringList({"29 Dec 2025", "30 Dec 2025"}));
    EXPECT_EQ(QStringList({window.txtName.Text(), window.cboCompany.Text(), window.cboDateIn.Text()}),
              QStringList({"Tan", "Acme", "29 Dec 2025"}));
    // Entry 1 is 30 Dec 2025, the day of the Bolt declaration, which leaves its single line.
    window.cboDateIn.SetListIndex(1);
    EXPECT_EQ(ListRows(window.lvwItemDeclaration),
              QStringList({QStringLiteral("|%1|1|M1|D1|1||30 Dec 2025||").arg(tuesday)}));
    // Entry 0 is Acme, whose two lines are of 29 Dec 2025, so the day chosen before no longer
    // limits the list.
    window.cboCompany.SetListIndex(0);
    EXPECT_EQ(window.lvwItemDeclaration.ListCount(), 2);
    EXPECT_EQ(CaptionsThatDoNotFit(window), QStringList());
}

TEST_F(SearchWayTest, SavingSomeKeepsTheVisitorWithTheRestAndSavingAllRemovesThem)
{
    window.cboIdNo.SetListIndex(0);
    ToggleCheck(window.lvwItemDeclaration, 0);
    // Two of the three rows are unticked, yet no question is expected here, unlike at a check-out.
    boxes->Expect(Box("Saving is completed successfully.", 0));
    Click(window.cmdOK);
    EXPECT_EQ(window.lvwItemDeclaration.ListCount(), 2);
    EXPECT_EQ(ComboItems(window.cboIdNo), QStringList({Visitor}));

    // The list was loaded again after the save, so the two remaining rows are now 0 and 1.
    ToggleCheck(window.lvwItemDeclaration, 0);
    ToggleCheck(window.lvwItemDeclaration, 1);
    boxes->Expect(Box("Saving is completed successfully.", 0));
    Click(window.cmdOK);
    EXPECT_EQ(window.lvwItemDeclaration.ListCount(), 0);
    EXPECT_EQ(ComboItems(window.cboIdNo), QStringList());
    EXPECT_EQ(window.txtName.Text() + window.cboCompany.Text(), "");
    // The one line still open is ON-SITE's, which these saves must not touch.
    EXPECT_EQ(Column("SELECT count(*) FROM ItemDeclaration_Details WHERE ItemDateOut IS NULL"), QStringList({"1"}));

    // With nothing listed a save still reports and reloads.
    boxes->Expect(Box("Saving is completed successfully.", 0));
    Click(window.cmdOK);
}

TEST_F(SearchWayTest, TheSearchDialogsChoiceListsThatOneDeclaration)
{
    windows.On<gate::frmItemDeclaredSearch>([&](gate::frmItemDeclaredSearch &search) {
        search.cboSearchBy.SetText("Company");
        // The lower-case start of the name is enough to find Bolt, and OK is clicked without
        // picking a row first.
        search.cboSearchWord.SetText("bol");
        Click(search.cmdSearch);
        Click(search.cmdOK);
    });
    Click(window.cmdSearch);
    EXPECT_EQ(window.cboIdNo.Text(), Visitor);
    EXPECT_EQ(ListRows(window.lvwItemDeclaration),
              QStringList({QStringLiteral("|%1|1|M1|D1|1||30 Dec 2025||").arg(tuesday)}));
    // Choosing the visitor by hand would offer Acme as well; a choice from the search is limited
    // to its own declaration.
    EXPECT_EQ(ComboItems(window.cboCompany), QStringList({"Bolt"}));
}

} // namespace
} // namespace desk::testing
