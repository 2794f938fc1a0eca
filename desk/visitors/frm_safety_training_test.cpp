/*
 * Drives the safety training window through its controls and checks what it shows, what it asks
 * and what ends up in the SafetyTraining and Master tables. A typical test starts from the
 * fixture's visitors and lines, opens the window from the menu or for a given visitor, chooses a
 * mode, fills the boxes and saves. Message boxes are announced before the click or focus change
 * that raises them, because the box comes up inside that call. Where a save must write nothing,
 * the tables are compared with a copy taken beforehand. The clock is fixed, so the expected dates
 * can be written out.
 */
#include "desk/visitors/frm_safety_training.h"

#include "desk/common/combo_procedures.h"
#include "desk/visitors/visitor_test_people.h"
#include "desk/visitors/visitor_windows.h"

#include "desk/base/session.h"
#include "desk/common/window_catalog.h"
#include "desk/common/window_interfaces.h"
#include "desk/records/record_cursor.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/clock.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/forms/show.h"

namespace {

using desk::DbConnection;
using desk::testing::Box;
using desk::testing::InjectedFailureBox;
using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::PickDate;
using forms::testing::Type;

using Training = desk::frmSafetyTraining;

using desk::visitors::testing::Alice;
using desk::visitors::testing::Bruno;
using desk::visitors::testing::Chen;
// The expected default dates follow from this day: training on 2026-12-17 and expiry on
// 2027-12-16. Changing it means changing those literals too.
const QDate Today(2026, 12, 17);

// Holds the window under test, the fixed clock and the starting rows. Alice has two lines, Chen
// has one and Bruno has none, so the tests have a visitor for each situation: a history, a single
// line, and on file but untrained.
class TrainingTest : public desk::testing::DeskTest {
protected:
    TrainingTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        desk::visitors::testing::LogInClerk();
        desk::visitors::testing::AddVisitors(true);
        // Two lines let the tests tell the highest line from the others; the next number for Alice
        // is therefore 3.
        AddLine(Alice, 1, QDate(2025, 1, 10), QDate(2026, 1, 9), "Induction");
        AddLine(Alice, 2, QDate(2026, 1, 10), QDate(2027, 1, 9), "Refresher");
        // The empty core::Value stores a Null remark, which Lines() prints as "(null)" and the
        // window must show as empty text.
        AddLine(Chen, 1, QDate(2026, 6, 1), QDate(2027, 5, 31), core::Value());
    }
    // Writes the row straight to the table, past the window and its checks. Tests also use it to
    // play a change made at another desk.
    static void AddLine(const QString &id, int line, const QDate &date, const QDate &expiry, const core::Value &remarks)
    {
        desk::testing::Row("SafetyTraining")
            .Set("STIdenNo", id)
            .Set("STLineNo", line)
            .Set("STDate", date)
            .Set("STExpiryDate", expiry)
            .Set("STRemarks", remarks)
            .Insert();
    }
    void OpenFromMenu()
    {
        window = std::make_unique<Training>();
        window->Show();
    }
    // InitParameter has to come before Show: it is what makes the window open in New mode with the
    // visitor already filled in, instead of idle.
    void OpenForVisitor(const QString &id, const QString &name, const QString &company, const QString &contact)
    {
        window = std::make_unique<Training>();
        window->InitParameter(id, name, company, contact);
        window->Show();
    }
    // The stored lines: "id/line/date/expiry/remarks", by id and line.
    QStringList Lines()
    {
        // Read afresh from the database on each call, so comparing two results shows whether
        // anything was written in between.
        db::Recordset rs;
        rs.Open("SELECT * FROM SafetyTraining ORDER BY STIdenNo, STLineNo", DbConnection());
        QStringList lines;
        for (; !rs.Eof(); rs.MoveNext())
            lines << QStringList{rs.Field("STIdenNo").ToString(), rs.Field("STLineNo").ToString(),
                                 rs.Field("STDate").ToDate().toString(Qt::ISODate),
                                 rs.Field("STExpiryDate").ToDate().toString(Qt::ISODate),
                                 rs.Field("STRemarks").IsNull() ? "(null)" : rs.Field("STRemarks").ToString()}
                         .join('/');
        return lines;
    }
    static QStringList Masters() { return desk::visitors::testing::MasterRows(); }
    // The history list as shown, one string per row: line number, training date, expiry and remark
    // joined with "|".
    QStringList History() const
    {
        QStringList rows;
        for (int r = 0; r < window->lvwTrainingInfo.ListCount(); ++r)
            rows << QStringList{window->lvwTrainingInfo.ItemText(r), window->lvwTrainingInfo.SubItem(r, 1),
                                window->lvwTrainingInfo.SubItem(r, 2), window->lvwTrainingInfo.SubItem(r, 3)}
                        .join('|');
        return rows;
    }
    // The four header boxes joined with "|". An empty header therefore reads "|||", which the
    // tests use to see that nothing is shown.
    QString Visitor() const
    {
        return QStringList{window->cboIdNo.Text(), window->txtVisitorName.Text(), window->txtCompany.Text(),
                           window->txtContactNo.Text()}
            .join('|');
    }
    QStringList Ids() const
    {
        QStringList ids;
        for (int i = 0; i < window->cboIdNo.ListCount(); ++i)
            ids << window->cboIdNo.List(i);
        return ids;
    }
    // Enters a mode and types a number, then moves the focus away, since it is leaving the number
    // box that looks the visitor up. The remarks box is disabled in Delete mode and cannot take
    // the focus, so the Save button takes it there.
    void Pick(forms::CommandButton Training::*mode, const QString &id)
    {
        Click((*window).*mode);
        Type(window->cboIdNo, id);
        FocusTo(window->txtRemarks.Enabled() ? static_cast<forms::Control &>(window->txtRemarks)
                                             : static_cast<forms::Control &>(window->cmdSave));
    }
    void SaveAnswering(const QString &question, int answer)
    {
        boxes->Expect(Box(question, forms::VbQuestion, answer));
        Click(window->cmdSave);
    }

    // Declared before the window, so the window is destroyed first and the fixed time holds for
    // its whole life.
    core::testing::FixedClock clock{QDateTime(Today, QTime(10, 0))};
    std::unique_ptr<Training> window;
};

TEST_F(TrainingTest, DefaultExpiryIsOneCalendarYearAfterYesterday)
{
    // The year is added to yesterday, not to today, and the leap day shows the difference. For
    // 2028-02-29 yesterday is 28 Feb 2028, giving 2029-02-28; adding the year first would give 28
    // Feb 2029 less a day, the 27th. For 2028-03-01 yesterday is 29 Feb 2028, which has no match
    // in 2029 and falls back to the 28th.
    struct Case {
        QDate today;
        QDate expiry;
    } cases[] = {
        {{2026, 12, 17}, {2027, 12, 16}},
        {{2028, 3, 1}, {2029, 2, 28}}, // yesterday was 29 Feb
        {{2027, 1, 1}, {2027, 12, 31}},
        {{2028, 2, 29}, {2029, 2, 28}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        // Set up before the window is made, so that the window takes its default dates from this
        // case's day and not from the fixture's clock.
        core::testing::FixedClock at(QDateTime(c.today, QTime(9, 0)));
        Training w;
        w.Show();
        EXPECT_EQ(w.DTPTraining.Value(), c.today);
        EXPECT_EQ(w.DTPExpiry.Value(), c.expiry);
    }
}

TEST_F(TrainingTest, FromTheMenuItOpensIdleOnTheTrainedVisitors)
{
    OpenFromMenu();
    EXPECT_EQ(window->Caption(), "Safety Training");
    EXPECT_EQ(window->Mode(), "Normal");
    // Bruno is missing because he has no training line; the idle window lists trained visitors
    // only.
    EXPECT_EQ(Ids(), QStringList({Alice, Chen}));
    EXPECT_TRUE(window->OptionOff.Value());
    EXPECT_TRUE(window->OptionOn.Enabled());
    EXPECT_FALSE(window->cmdTop.Enabled());
    EXPECT_FALSE(window->txtLineNo.Visible());
    EXPECT_EQ(window->lvwTrainingInfo.ColumnText(3), "Remark/Title");
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*window), QStringList());
}

TEST_F(TrainingTest, ButtonStatesFollowTheModeAndHowTheWindowWasOpened)
{
    // One flag stands for each group of controls that is switched together. A single control is
    // sampled for a group, for example cmdNew for New, Edit and Delete.
    struct States {
        bool id, visitor, line, save, cancel, newEditDelete;
        bool operator==(const States &) const = default;
    };
    // Reads through the window member at the time of the call, so it still works after
    // OpenForVisitor below has put a new window in place.
    const auto now = [&] {
        return States{window->cboIdNo.Enabled(), window->txtVisitorName.Enabled(), window->txtRemarks.Enabled(),
                      window->cmdSave.Enabled(), window->cmdCancel.Enabled(),      window->cmdNew.Enabled()};
    };
    // The cases run in sequence on one window: each entry mode is left through Cancel before the
    // next one begins, and Delete comes last so that its focus can be checked after the loop.
    OpenFromMenu();
    struct Case {
        forms::CommandButton Training::*button;
        QString mode;
        States states;
    } cases[] = {
        {&Training::cmdNew, "New", {true, true, true, true, true, false}},
        {&Training::cmdCancel, "Cancel", {false, false, false, false, false, true}},
        {&Training::cmdEdit, "Edit", {true, true, true, true, true, false}},
        {&Training::cmdCancel, "Cancel", {false, false, false, false, false, true}},
        {&Training::cmdDelete, "Del", {true, false, false, true, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        Click((*window).*c.button);
        EXPECT_EQ(window->Mode(), c.mode);
        EXPECT_TRUE(now() == c.states);
        EXPECT_EQ(window->DTPExpiry.Enabled(), c.states.line);
    }
    // Delete has only the number to fill in, so the focus must be waiting there.
    EXPECT_TRUE(window->cboIdNo.HasFocus());

    OpenForVisitor(Bruno, "Bruno", "Works", "555");
    EXPECT_EQ(window->Mode(), "New");
    // The visitor was fixed by the caller: number and name are locked, and there is neither Cancel
    // nor a way into the other modes or into browsing. Only the line can be filled in and saved.
    EXPECT_TRUE(now() == (States{false, false, true, true, false, false}));
    EXPECT_FALSE(window->OptionOn.Enabled());
    EXPECT_FALSE(window->OptionOff.Enabled());
}

TEST_F(TrainingTest, TheDeskOpensItForAKnownVisitorOnANewLine)
{
    // The blanks around each value must be trimmed, and the name and company differ from the
    // stored ones to show that the caller's values win over the Master row.
    OpenForVisitor(" " + Alice + " ", " Alice Changed ", " New Co ", " 555-9 ");
    EXPECT_EQ(Visitor(), Alice + "|Alice Changed|New Co|555-9");
    EXPECT_EQ(History(), QStringList({"1|10 Jan 2025|09 Jan 2026|Induction", "2|10 Jan 2026|09 Jan 2027|Refresher"}));
    EXPECT_EQ(window->DTPTraining.Value(), Today);
    Type(window->txtRemarks, "  Site walk ");
    SaveAnswering("Confirm To Save?", forms::VbYes);
    EXPECT_TRUE(Lines().contains(Alice + "/3/2026-12-17/2027-12-16/Site walk"));
    // Saving a line also writes the header, so the Master row takes the changed name, company and
    // contact.
    EXPECT_EQ(Masters()[0], Alice + "|Alice Changed|New Co|555-9");
    EXPECT_EQ(window->Mode(), "Save");
    EXPECT_FALSE(DbConnection().InTransaction());
}

TEST_F(TrainingTest, TheDeskOpensItForAnUnknownVisitorWhoGetsAMasterRowAndLineOne)
{
    OpenForVisitor("900101019009", "Dana New", "New Co", "555-0909");
    EXPECT_TRUE(History().isEmpty());
    SaveAnswering("Confirm To Save?", forms::VbYes);
    EXPECT_TRUE(Masters().contains("900101019009|Dana New|New Co|555-0909"));
    EXPECT_TRUE(Lines().contains("900101019009/1/2026-12-17/2027-12-16/")); // empty remark, not Null
}

TEST_F(TrainingTest, AVisitorWithoutANumberCannotBeSaved)
{
    OpenForVisitor("  ", "Dana", "Co", "5");
    const QStringList lines = Lines();
    // No question is announced here: the number is checked before the window asks for
    // confirmation, so this refusal is the only box.
    boxes->Expect(Box("Identification Number cannot be blank!", forms::VbExclamation));
    Click(window->cmdSave);
    EXPECT_EQ(Lines(), lines);
    EXPECT_FALSE(DbConnection().InTransaction());
}

TEST_F(TrainingTest, SaveChecks)
{
    // Each case breaks a single rule and leaves the other values valid, so the expected message
    // can only come from that rule. In the last one the expiry is 2026-12-16, one day before the
    // training date.
    struct Case {
        const char *what;
        QString id, name, company, contact;
        QDate expiry;
        QString message;
    } cases[] = {
        {"blank number", "", "N", "C", "5", Today, "Identification Number cannot be blank!"},
        {"blank name", Bruno, "  ", "C", "5", Today, "Name cannot be blank!"},
        {"blank company", Bruno, "N", " ", "5", Today, "Company cannot be blank!"},
        {"blank contact", Bruno, "N", "C", "", Today, "Contact Number cannot be blank!"},
        {"expiry before training", Bruno, "N", "C", "5", Today.addDays(-1),
         "Expiry Date cannot be earlier than Training Date!"},
    };
    OpenFromMenu();
    const QStringList lines = Lines(), masters = Masters();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Click(window->cmdNew);
        // The focus is already on the remarks when the number is set, so no leaving of the number
        // box looks it up and replaces the values set here.
        FocusTo(window->txtRemarks);
        window->cboIdNo.SetText(c.id);
        window->txtVisitorName.SetText(c.name);
        window->txtCompany.SetText(c.company);
        window->txtContactNo.SetText(c.contact);
        window->DTPExpiry.SetValue(c.expiry);
        boxes->Expect(Box(c.message, forms::VbExclamation));
        Click(window->cmdSave);
        EXPECT_EQ(Lines(), lines);
        EXPECT_EQ(Masters(), masters);
        EXPECT_FALSE(DbConnection().InTransaction());
        // A refusal keeps the window in New mode, so the clerk can correct the entry and save
        // again.
        EXPECT_EQ(window->Mode(), "New");
        // The last case is not cancelled: its entry for Bruno stays in the boxes and is saved
        // after the loop with a valid expiry.
        if (&c != &cases[std::size(cases) - 1]) {
            window->cboIdNo.SetText("");
            Click(window->cmdCancel);
        }
    }
    // Expiry on the training day itself is accepted.
    window->DTPExpiry.SetValue(Today);
    SaveAnswering("Confirm To Save?", forms::VbYes);
    EXPECT_TRUE(Lines().contains(Bruno + "/1/2026-12-17/2026-12-17/"));
}

TEST_F(TrainingTest, NoToTheQuestionWritesNothingAndLeavesNoTransaction)
{
    OpenFromMenu();
    Pick(&Training::cmdNew, Bruno);
    const QStringList lines = Lines();
    SaveAnswering("Confirm To Save?", forms::VbNo);
    EXPECT_EQ(Lines(), lines);
    EXPECT_FALSE(DbConnection().InTransaction());
    // The entry survives the No, so a second click on Save stores it without anything being typed
    // again.
    SaveAnswering("Confirm To Save?", forms::VbYes);
    EXPECT_TRUE(Lines().contains(Bruno + "/1/2026-12-17/2027-12-16/"));
}

TEST_F(TrainingTest, LinesAreNumberedAfterTheHighestAndOnlyTheHighestIsDeleted)
{
    OpenFromMenu();
    Pick(&Training::cmdNew, Alice);
    // The stored header is filled in when the focus leaves the number box.
    EXPECT_EQ(Visitor(), Alice + "|Alice Sample|Sample Trading|555-0101");
    SaveAnswering("Confirm To Save?", forms::VbYes);
    EXPECT_TRUE(Lines().contains(Alice + "/3/2026-12-17/2027-12-16/"));

    Pick(&Training::cmdDelete, Alice);
    EXPECT_EQ(window->txtLineNo.Text(), "3");
    SaveAnswering("Confirm To Delete?", forms::VbYes);
    EXPECT_EQ(Lines().filter(Alice).size(), 2);
    // Deleting a line leaves the visitor's Master row as it was.
    EXPECT_EQ(Masters()[0], Alice + "|Alice Sample|Sample Trading|555-0101");

    // Numbers are counted from the highest line still stored. With 1 and 2 left, the new line is 3
    // again, so the number of a deleted last line is reused.
    Pick(&Training::cmdNew, Alice);
    SaveAnswering("Confirm To Save?", forms::VbYes);
    EXPECT_TRUE(Lines().contains(Alice + "/3/2026-12-17/2027-12-16/"));
}

TEST_F(TrainingTest, EditChangesTheHighestLineAndTheHeader)
{
    OpenFromMenu();
    Pick(&Training::cmdEdit, Chen);
    EXPECT_EQ(History(), QStringList{"1|01 Jun 2026|31 May 2027|"}); // a Null remark shows empty
    EXPECT_EQ(window->DTPTraining.Value(), QDate(2026, 6, 1));
    EXPECT_EQ(Visitor(), Chen + "|Chen Third|Third Co|555-0303");
    // The trailing blank here and the leading one in the remark below must be gone from the stored
    // rows.
    window->txtCompany.SetText("Fourth Co ");
    PickDate(window->DTPExpiry, QDate(2027, 6, 30));
    window->txtRemarks.SetText(" Renewed");
    SaveAnswering("Confirm To Update?", forms::VbYes);
    // The line keeps its number 1 and its training date; the expiry and the remark change, and the
    // remark is no longer Null.
    EXPECT_TRUE(Lines().contains(Chen + "/1/2026-06-01/2027-06-30/Renewed"));
    EXPECT_EQ(Masters()[2], Chen + "|Chen Third|Fourth Co|555-0303");
}

TEST_F(TrainingTest, PicksByMode)
{
    OpenFromMenu();
    Click(window->cmdEdit);
    EXPECT_EQ(Ids(), QStringList({Alice, Chen}));
    // An empty tool tip means the list is complete; a cut-off list carries a note there.
    EXPECT_EQ(window->cboIdNo.widget()->toolTip(), QString());
    Type(window->cboIdNo, Bruno); // on file, but without lines
    // Announced before the focus moves, because leaving the number box is what raises it.
    // Afterwards the header is empty and the focus is back on the number for another try.
    boxes->Expect(Box("Record is not found!", forms::VbExclamation));
    FocusTo(window->txtRemarks);
    EXPECT_EQ(Visitor(), "|||");
    EXPECT_TRUE(window->cboIdNo.HasFocus());

    Click(window->cmdCancel);
    Click(window->cmdNew);
    // New offers each visitor on file, trained or not, while Edit above offered the trained ones
    // only.
    EXPECT_EQ(Ids(), QStringList({Alice, Bruno, Chen}));
    Type(window->cboIdNo, Alice);
    FocusTo(window->txtRemarks);
    EXPECT_EQ(History().size(), 2);
    // SetText alone looks nothing up, so the focus goes back to the box and leaves it again.
    // Alice's two rows must then be replaced by Bruno's empty history.
    window->cboIdNo.SetText(Bruno);
    FocusTo(window->cboIdNo);
    FocusTo(window->txtRemarks);
    EXPECT_TRUE(History().isEmpty());
    EXPECT_EQ(Visitor(), Bruno + "|Bruno Example|Example Works|555-0202");
}

// Both pick lists hold the first numbers only, however many visitors the
// site has; a number past them is found as typed, in either mode.
TEST_F(TrainingTest, ThePickListsHoldTheFirstNumbersAndOneTypedPastThemIsFound)
{
    // Pads n to eleven digits after a leading 9, so later(2) is 900000000002. The numbers sort in
    // the order of n and after the three fixture visitors.
    const auto later = [](int n) { return QStringLiteral("9%1").arg(n, 11, 10, QLatin1Char('0')); };
    {
        db::Transaction transaction(DbConnection());
        for (int n = 0; n < desk::records::PickListRows + 2; ++n) {
            // Company and contact are left out, which is why the header below reads as the name
            // followed by two empty parts.
            DbConnection().Execute("INSERT INTO Master (Id, Name) VALUES (?, ?)", {later(n), "Later"});
            DbConnection().Execute("INSERT INTO SafetyTraining (STIdenNo, STLineNo, STDate, STExpiryDate) "
                                   "VALUES (?, 1, ?, ?)",
                                   {later(n), QDate(2026, 1, 5), QDate(2027, 1, 4)});
        }
        transaction.Commit();
    }
    // The last of the PickListRows + 2 added numbers lies outside both lists. In New mode three
    // fixture visitors come first, so the list ends at later(PickListRows - 4); in Edit mode two
    // do, so it ends at later(PickListRows - 3).
    const QString last = later(desk::records::PickListRows + 1);
    OpenFromMenu();
    Click(window->cmdNew);
    EXPECT_EQ(Ids().size(), desk::records::PickListRows);
    EXPECT_EQ(window->cboIdNo.widget()->toolTip(), desk::PartialPickListNote());
    EXPECT_EQ(Ids().mid(0, 4), QStringList({Alice, Bruno, Chen, later(0)}));
    EXPECT_FALSE(Ids().contains(last));
    Type(window->cboIdNo, last);
    FocusTo(window->txtRemarks);
    EXPECT_EQ(Visitor(), last + "|Later||");
    EXPECT_EQ(History().size(), 1);

    Click(window->cmdCancel);
    Click(window->cmdEdit);
    EXPECT_EQ(Ids().size(), desk::records::PickListRows);
    EXPECT_EQ(window->cboIdNo.widget()->toolTip(), desk::PartialPickListNote());
    EXPECT_EQ(Ids().mid(0, 3), QStringList({Alice, Chen, later(0)}));
    Type(window->cboIdNo, last);
    FocusTo(window->txtRemarks);
    EXPECT_EQ(Visitor(), last + "|Later||");
}

TEST_F(TrainingTest, DeleteWithoutANumberIsRefused)
{
    OpenFromMenu();
    Click(window->cmdDelete);
    // With no number entered the window refuses before asking for confirmation, and the three
    // fixture lines stay.
    boxes->Expect(Box("Please select an Identification Number to delete.", forms::VbInformation));
    Click(window->cmdSave);
    EXPECT_EQ(Lines().size(), 3);
}

TEST_F(TrainingTest, NavigationStartsOnItsFirstRowUnshown)
{
    OpenFromMenu();
    window->OptionOn.SetValue(true);
    EXPECT_EQ(window->Mode(), "Normal");
    EXPECT_TRUE(window->cmdNext.Enabled());
    EXPECT_EQ(Visitor(), "|||");
    // Turning browsing on stands on Alice without showing her, so the first Next goes straight to
    // Chen. A step past either end leaves the row but not the display: after the second Previous
    // the position is before Alice, and the following Next lands on her again. Top and End do
    // nothing from those outer positions.
    struct Step {
        forms::CommandButton Training::*button;
        QString shown;
    } steps[] = {
        {&Training::cmdNext, Chen + "|Chen Third|Third Co|555-0303"},
        {&Training::cmdPrevious, Alice + "|Alice Sample|Sample Trading|555-0101"},
        {&Training::cmdPrevious, Alice + "|Alice Sample|Sample Trading|555-0101"}, // before the first
        {&Training::cmdTop, Alice + "|Alice Sample|Sample Trading|555-0101"},      // does nothing there
        {&Training::cmdNext, Alice + "|Alice Sample|Sample Trading|555-0101"},
        {&Training::cmdNext, Chen + "|Chen Third|Third Co|555-0303"},
        {&Training::cmdNext, Chen + "|Chen Third|Third Co|555-0303"}, // past the last
        {&Training::cmdEnd, Chen + "|Chen Third|Third Co|555-0303"},  // does nothing there
        {&Training::cmdPrevious, Chen + "|Chen Third|Third Co|555-0303"},
        {&Training::cmdTop, Alice + "|Alice Sample|Sample Trading|555-0101"},
    };
    // The first pass only clicks, to show that the whole walk runs without raising a box.
    for (const Step &s : steps)
        Click((*window).*s.button);
    // Walk again, checking each.
    window->OptionOff.SetValue(true);
    // Switching off and on again puts the position back on the first row, unshown, so the same
    // steps must give the same results.
    window->OptionOn.SetValue(true);
    for (const Step &s : steps) {
        Click((*window).*s.button);
        EXPECT_EQ(Visitor(), s.shown);
    }
    EXPECT_EQ(window->txtLineNo.Text(), "2");
    EXPECT_EQ(window->txtRemarks.Text(), "Refresher");
    window->OptionOff.SetValue(true);
    EXPECT_EQ(Visitor(), "|||");
    EXPECT_FALSE(window->cmdNext.Enabled());
}

TEST_F(TrainingTest, NavigationSeesWhatAnotherDeskAddedOrDeletedMeanwhile)
{
    OpenFromMenu();
    window->OptionOn.SetValue(true);
    Click(window->cmdNext); // Chen, the second trained visitor
    // A connection of its own plays the other desk while the window is standing on Chen.
    db::Connection other;
    other.Open(DbConnection().ConnectionString());
    other.Execute("DELETE FROM SafetyTraining WHERE STIdenNo = ?", {Alice});
    other.Execute("INSERT INTO SafetyTraining (STIdenNo, STLineNo, STDate, STExpiryDate) VALUES (?, 1, ?, ?)",
                  {Bruno, QDate(2026, 1, 5), QDate(2027, 1, 4)});
    // Alice is gone and Bruno is new, so the trained visitor before Chen is now Bruno. A position
    // kept from a list read earlier would still lead to Alice.
    Click(window->cmdPrevious);
    EXPECT_EQ(Visitor(), Bruno + "|Bruno Example|Example Works|555-0202");
    Click(window->cmdPrevious);
    Click(window->cmdTop);
    EXPECT_EQ(Visitor(), Bruno + "|Bruno Example|Example Works|555-0202");
}

TEST_F(TrainingTest, NavigationWithoutLinesSaysSoAndStaysOff)
{
    DbConnection().Execute("DELETE FROM SafetyTraining");
    OpenFromMenu();
    Click(window->cmdNew);
    Click(window->cmdCancel);
    // A marker: turning browsing on in vain must leave the boxes as they are, and an early
    // clearing would wipe this text.
    window->txtRemarks.SetText("kept");
    boxes->Expect(Box("No Record found!", forms::VbExclamation));
    window->OptionOn.SetValue(true);
    EXPECT_TRUE(window->OptionOff.Value());
    EXPECT_FALSE(window->cmdNext.Enabled());
    EXPECT_EQ(window->txtRemarks.Text(), "kept");
}

TEST_F(TrainingTest, TheLastLineNumberIsRefusedAndNothingIsWritten)
{
    // With 32767 stored, the next line would be 32768, which the window must refuse to number.
    AddLine(Bruno, 32767, QDate(2026, 1, 1), QDate(2026, 12, 31), "Last");
    OpenForVisitor(Bruno, "Bruno Changed", "Changed Co", "555");
    const QStringList lines = Lines(), masters = Masters();
    // The question comes first and the refusal only after the Yes, because the next number is
    // worked out during the save itself.
    boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box("No more training lines can be numbered for this visitor.", forms::VbExclamation));
    Click(window->cmdSave);
    EXPECT_EQ(Lines(), lines);
    EXPECT_EQ(Masters(), masters); // the header written first is rolled back
    EXPECT_FALSE(DbConnection().InTransaction());
    EXPECT_EQ(window->Mode(), "New");
}

TEST_F(TrainingTest, ALineThatAnotherDeskChangedIsNotFoundAndNothingIsWritten)
{
    struct Case {
        const char *what;
        forms::CommandButton Training::*mode;
        QString question;
        std::function<void()> otherDesk;
    } cases[] = {
        {"edited line deleted meanwhile", &Training::cmdEdit, "Confirm To Update?",
         [] { DbConnection().Execute("DELETE FROM SafetyTraining WHERE STIdenNo = ? AND STLineNo = 2", {Alice}); }},
        {"a higher line added meanwhile", &Training::cmdEdit, "Confirm To Update?",
         [] { AddLine(Alice, 3, QDate(2026, 12, 1), QDate(2027, 11, 30), "Other desk"); }},
        {"deleted line gone meanwhile", &Training::cmdDelete, "Confirm To Delete?",
         [] { DbConnection().Execute("DELETE FROM SafetyTraining WHERE STIdenNo = ? AND STLineNo = 2", {Alice}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenFromMenu();
        Pick(c.mode, Alice);
        // Makes the header differ from the stored one, so a Master write that was not undone would
        // show up in the comparison.
        window->txtVisitorName.SetText("Renamed");
        c.otherDesk();
        // Copied after the other desk's change, so any difference found later comes from the
        // window's save.
        const QStringList lines = Lines(), masters = Masters();
        boxes->Expect(Box(c.question, forms::VbQuestion, forms::VbYes));
        boxes->Expect(Box("Record is not found!", forms::VbExclamation));
        Click(window->cmdSave);
        EXPECT_EQ(Lines(), lines);
        EXPECT_EQ(Masters(), masters);
        EXPECT_FALSE(DbConnection().InTransaction());
        // Puts Alice's two lines back for the next case, whatever the other desk did to them.
        DbConnection().Execute("DELETE FROM SafetyTraining WHERE STIdenNo = ?", {Alice});
        AddLine(Alice, 1, QDate(2025, 1, 10), QDate(2026, 1, 9), "Induction");
        AddLine(Alice, 2, QDate(2026, 1, 10), QDate(2027, 1, 9), "Refresher");
    }
}

TEST_F(TrainingTest, AHeaderWithoutAMasterRowIsInsertedOnEdit)
{
    OpenFromMenu();
    Pick(&Training::cmdEdit, Chen);
    // Removed after the window has loaded the visitor, so the header exists only in the boxes and
    // the save has to insert it instead of updating it.
    DbConnection().Execute("DELETE FROM Master WHERE Id = ?", {Chen});
    SaveAnswering("Confirm To Update?", forms::VbYes);
    EXPECT_TRUE(Masters().contains(Chen + "|Chen Third|Third Co|555-0303"));
}

TEST_F(TrainingTest, AFailureAtAnyDatabaseStepOfTheSaveWritesNothing)
{
    const QStringList lines = Lines(), masters = Masters();
    // The save's steps: begin, the header, the next line number, the line, commit.
    constexpr int Steps = 5;
    // Rounds 1 to 5 each fail a different database call of the save. Round 6 has no sixth call to
    // fail, so it must succeed, which also proves that the save takes exactly the five steps
    // listed; a new step in the save needs a higher count here.
    for (int n = 1; n <= Steps + 1; ++n) {
        SCOPED_TRACE(n);
        OpenForVisitor(Alice, "Alice Changed", "New Co", "555-9");
        boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
        if (n <= Steps)
            boxes->Expect(InjectedFailureBox());
        // Created after the window has opened and the table copies are taken, so that the count
        // begins with the calls of the save.
        db::testing::FailNthCall fail(n);
        Click(window->cmdSave);
        EXPECT_FALSE(DbConnection().InTransaction());
        // Leaving the loop also ends the life of fail, which is still waiting for a sixth call,
        // before the checks below read the database.
        if (n > Steps)
            break;
        EXPECT_TRUE(fail.Fired());
        EXPECT_EQ(Lines(), lines);
        EXPECT_EQ(Masters(), masters);
        EXPECT_EQ(window->Mode(), "New");
    }
    EXPECT_TRUE(Lines().contains(Alice + "/3/2026-12-17/2027-12-16/"));
    EXPECT_EQ(Masters()[0], Alice + "|Alice Changed|New Co|555-9");
}

TEST_F(TrainingTest, TheDeskFindsTheWindowInTheCatalogAndTheCheckSeesTheNewLine)
{
    desk::RegisterVisitorWindows();
    forms::testing::ScriptedWindows windows;
    // Registered before ShowModal, which does not return until the window is closed; this script
    // does the clerk's work meanwhile and must end with Exit.
    windows.On<Training>([&](Training &w) {
        EXPECT_EQ(w.Mode(), "New");
        EXPECT_EQ(w.cboIdNo.Text(), Bruno);
        EXPECT_FALSE(w.cboIdNo.Enabled());
        boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
        Click(w.cmdSave);
        Click(w.cmdExit);
    });
    // As the registration desk's "Safety Training" button does it.
    std::unique_ptr<forms::Window> found = desk::MakeWindow("frmSafetyTraining");
    ASSERT_TRUE(found);
    // The caller knows the window only by its catalog name and this interface, not by its class.
    // The trailing blank on the number must be trimmed, as the script above checks.
    desk::Face<desk::SafetyTrainingFace>(*found).InitParameter(Bruno + " ", "Bruno Example", "Example Works", "555");
    forms::ShowModal(*found);
    EXPECT_EQ(windows.Shown(), QStringList{"frmSafetyTraining"});
    // The line the check-in reads: the visitor's highest, valid through its expiry.
    EXPECT_EQ(DbConnection()
                  .ExecuteScalar("SELECT STExpiryDate FROM SafetyTraining WHERE STIdenNo = ? "
                                 "ORDER BY STLineNo DESC",
                                 {Bruno})
                  .ToDate(),
              QDate(2027, 12, 16));
    desk::ClearWindowCatalog();
}

} // namespace
