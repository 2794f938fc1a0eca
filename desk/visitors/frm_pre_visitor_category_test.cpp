/*
 * Drives the visitor category window through its controls and compares the window and the
 * preVisitorCategory table with expected values. The fixture signs in a user, stores three
 * categories and then shows the window, so each test starts from the same idle state. A message
 * box has to be queued with boxes->Expect before the click or focus change that raises it. Table
 * and Shown boil the two sides down to values that a single comparison can check.
 */
#include "desk/visitors/frm_pre_visitor_category.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace {

using desk::DbConnection;
using desk::testing::Box;
using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

// The defaulted equality lets whole tables be compared as vectors, so a wrong, extra or misplaced
// row fails the test.
struct Stored {
    QString code;
    QString description;
    bool training;
    bool operator==(const Stored &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Stored. A failed comparison then prints, for example, CONTRACT/Contractor/1.
void PrintTo(const Stored &s, std::ostream *os)
{
    *os << s.code.toStdString() << "/" << s.description.toStdString() << "/" << s.training;
}

class CategoryTest : public desk::testing::DeskTest {
protected:
    CategoryTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        desk::testing::PasswordsRow("CLERK", 2, "x").Insert();
        // This user lacks the modify and delete rights; the last test signs in with it.
        desk::testing::PasswordsRow("GUEST", 2, "x").Set("usrModify", false).Set("usrDelete", false).Insert();
        // The stored user has no trailing blank, so the Edit and Delete tests also show that the
        // blank does not cost the user those rights.
        desk::CurrentSession().CurrentUserId = "CLERK ";
        // The order of insertion matters: Table sorts by Id, and the navigation test expects
        // VISITOR first and VENDOR last.
        for (const Stored &s : Initial)
            desk::testing::VisitorCategoryRow(s.code, s.training).Set("Visitor_Desc", s.description).Insert();
        // The window is constructed with the fixture, before SetUp runs, but shown only once the
        // user and the rows are in place.
        window.Show();
    }
    // Reads through the database rather than the window, so a save is judged by what was stored.
    // With the order by Id, a new row is expected at the end.
    std::vector<Stored> Table()
    {
        db::Recordset rs;
        rs.Open("SELECT * FROM preVisitorCategory ORDER BY Id", DbConnection());
        std::vector<Stored> rows;
        for (; !rs.Eof(); rs.MoveNext())
            rows.push_back({rs.Field("Visitor_Category").ToString(), rs.Field("Visitor_Desc").ToString(),
                            rs.Field("TrainingFlag").ToBool()});
        return rows;
    }
    // Moving the focus to the description makes the code box lose it, and that is what brings up
    // the record in Edit and Delete.
    void Enter(forms::CommandButton &mode, const QString &code)
    {
        Click(mode);
        Type(window.cboCategory, code);
        FocusTo(window.txtCatDesc);
    }
    // Looks at the Yes button alone, so "N" means that Yes is not chosen. An emptied window reads
    // "||N".
    QString Shown() const
    {
        return window.cboCategory.Text() + "|" + window.txtCatDesc.Text() + "|" + (window.optSTYes.Value() ? "Y" : "N");
    }

    const std::vector<Stored> Initial{
        {"VISITOR", "General visitor", false}, {"CONTRACT", "Contractor", true}, {"VENDOR", "Supplier", false}};
    desk::FrmPreVisitorCategory window;
};

TEST_F(CategoryTest, OpensIdleWithNothingLoaded)
{
    EXPECT_EQ(window.Caption(), "Visitor Category");
    EXPECT_EQ(window.Mode(), "NORMAL");
    EXPECT_FALSE(window.cboCategory.Enabled());
    EXPECT_FALSE(window.fraSafetyTraining.Enabled());
    EXPECT_FALSE(window.cmdSave.Enabled());
    EXPECT_TRUE(window.cmdNew.Enabled());
    EXPECT_FALSE(window.cmdNext.Enabled());
    // Navigation starts with neither option chosen, unlike the training flag below, which starts
    // at No.
    EXPECT_FALSE(window.OptionOff.Value() || window.OptionOn.Value());
    EXPECT_TRUE(window.optSTNo.Value());
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(window), QStringList());
}

TEST_F(CategoryTest, NewCategoryIsStoredTrimmedWithItsFlag)
{
    // Fourteen characters are typed, ten of them letters. The save goes through, so the limit of
    // ten applies to the trimmed code.
    Enter(window.cmdNew, "  ABCDEFGHIJ  ");
    EXPECT_EQ(window.cboCategory.ListCount(), 0); // typed, not picked
    Type(window.txtCatDesc, "  Ten letters ");
    window.optSTYes.SetValue(true);
    boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
    Click(window.cmdSave);
    std::vector<Stored> expected = Initial;
    expected.push_back({"ABCDEFGHIJ", "Ten letters", true});
    EXPECT_EQ(Table(), expected);
    // Table reads the flag as a boolean; this pins the stored number to exactly 1.
    EXPECT_EQ(
        DbConnection()
            .ExecuteScalar("SELECT TrainingFlag FROM preVisitorCategory WHERE Visitor_Category = ?", {"ABCDEFGHIJ"})
            .ToLong(),
        1);
    EXPECT_EQ(window.Mode(), "SAVE");
    EXPECT_EQ(Shown(), "||N");
    EXPECT_FALSE(window.cboCategory.Enabled());
    EXPECT_FALSE(window.txtCatDesc.Enabled());
    EXPECT_TRUE(window.cmdNew.Enabled());
    EXPECT_TRUE(window.cmdEdit.Enabled());
}

// Several cases break more than one rule, and the message shows which check comes first. "A'B"
// with no description reports the apostrophe, and NOSUCH with no description reports the missing
// record when editing.
TEST_F(CategoryTest, SaveChecksInTheOrderOfEachMode)
{
    struct Case {
        const char *what;
        // A member pointer, so that each case can name its button before it is applied to the
        // fixture's window.
        forms::CommandButton desk::FrmPreVisitorCategory::*mode;
        QString code;
        QString description;
        QString message;
    } cases[] = {
        {"apostrophe first, adding", &desk::FrmPreVisitorCategory::cmdNew, "A'B", "", "Invalid character detected."},
        {"apostrophe first, editing", &desk::FrmPreVisitorCategory::cmdEdit, "'", "", "Invalid character detected."},
        {"apostrophe first, deleting", &desk::FrmPreVisitorCategory::cmdDelete, "VEN'DOR", "",
         "Invalid character detected."},
        {"blank code", &desk::FrmPreVisitorCategory::cmdNew, "   ", "x", "Visitor Category Cannot Be Blank!"},
        {"eleven letters", &desk::FrmPreVisitorCategory::cmdNew, "ABCDEFGHIJK", "",
         "The length of Category is too long. Maximum 10 characters only!"},
        {"blank description when adding", &desk::FrmPreVisitorCategory::cmdNew, "NEWONE", "  ",
         "Visitor Description Cannot Be Blank!"},
        {"an existing code in other letters", &desk::FrmPreVisitorCategory::cmdNew, "vendor", "Again",
         "Record already Exist."},
        {"editing a missing code looks it up before the description", &desk::FrmPreVisitorCategory::cmdEdit, "NOSUCH",
         "", "Record does not Exist."},
        {"blank description when editing", &desk::FrmPreVisitorCategory::cmdEdit, "VENDOR", " ",
         "Category description Cannot Be Blank!"},
        {"editing a blank code", &desk::FrmPreVisitorCategory::cmdEdit, "", "x", "Visitor Category Cannot Be Blank!"},
        {"deleting a missing code", &desk::FrmPreVisitorCategory::cmdDelete, "NOSUCH", "", "Record does not Exist."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Click(window.*c.mode);
        FocusTo(window.txtCatDesc); // the save's checks, not the pick's
        window.cboCategory.SetText(c.code);
        window.txtCatDesc.SetText(c.description);
        boxes->Expect(Box(c.message, forms::VbExclamation));
        Click(window.cmdSave);
        EXPECT_EQ(Table(), Initial);
        // A refused save leaves the entry open for correction.
        EXPECT_TRUE(window.cmdSave.Enabled());
        window.cboCategory.SetText(""); // no pick on the way to Cancel
        // Ends the entry, so the next case can start its own mode.
        Click(window.cmdCancel);
    }
}

TEST_F(CategoryTest, EditChangesDescriptionAndFlagButNeverTheCode)
{
    // The lower-case code finds the row, and the box then shows the stored spelling.
    Enter(window.cmdEdit, "vendor");
    EXPECT_EQ(Shown(), "VENDOR|Supplier|N");
    window.txtCatDesc.SetText(" Vendor or supplier ");
    window.optSTYes.SetValue(true);
    // Retyped in other letters and with blanks after the pick: the save must still find VENDOR and
    // must not write this spelling.
    window.cboCategory.SetText(" vendor ");
    boxes->Expect(Box("Confirm To Update?", forms::VbQuestion, forms::VbYes));
    Click(window.cmdSave);
    std::vector<Stored> expected = Initial;
    expected[2] = {"VENDOR", "Vendor or supplier", true};
    EXPECT_EQ(Table(), expected);
}

TEST_F(CategoryTest, DeleteRemovesTheRowWhateverVisitsNameIt)
{
    // A registration that names the category, to show that it neither blocks the delete nor is
    // changed by it.
    desk::testing::RegistrationRow("800101015001", "V001", QDate(2026, 1, 5), QTime(9, 0))
        .Set("cat", "VENDOR")
        .Insert();
    Enter(window.cmdDelete, "VENDOR");
    EXPECT_EQ(Shown(), "VENDOR|Supplier|N");
    EXPECT_TRUE(window.txtCatDesc.Enabled()); // as in every entry
    // Answering No keeps both the row and the open entry, so the second click on Save can ask
    // again.
    boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbNo));
    Click(window.cmdSave);
    EXPECT_EQ(Table(), Initial);
    EXPECT_TRUE(window.cboCategory.Enabled());
    boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbYes));
    Click(window.cmdSave);
    EXPECT_EQ(Table(), std::vector<Stored>(Initial.begin(), Initial.begin() + 2));
    EXPECT_EQ(DbConnection().ExecuteScalar("SELECT cat FROM Registration").ToString(), "VENDOR");
}

TEST_F(CategoryTest, PickOfAMissingCodeWhenEditingClearsTheFields)
{
    Enter(window.cmdEdit, "VENDOR");
    // Set to Yes so that the "N" expected below proves a reset.
    window.optSTYes.SetValue(true);
    Type(window.cboCategory, "X");
    // Queued before the focus moves, because leaving the code box raises the message.
    boxes->Expect(Box("Record not found.", forms::VbExclamation));
    FocusTo(window.txtCatDesc);
    EXPECT_EQ(Shown(), "||N");
    EXPECT_TRUE(window.cboCategory.HasFocus());
}

// The steps share one cursor, so each result depends on the position the previous step left.
// Previous on VISITOR moves before the first row and keeps it shown; the next step returns to
// VISITOR, and only the one after reaches CONTRACT.
TEST_F(CategoryTest, NavigationStartsPastTheLastRowAndKeepsTheEndsShown)
{
    window.OptionOn.SetValue(true);
    EXPECT_TRUE(window.cmdNext.Enabled());
    EXPECT_EQ(window.cboCategory.ListCount(), 3);
    struct Step {
        forms::CommandButton desk::FrmPreVisitorCategory::*button;
        QString shown;
    } steps[] = {
        {&desk::FrmPreVisitorCategory::cmdNext, "||N"}, // past the end: nothing new
        {&desk::FrmPreVisitorCategory::cmdPrevious, "VENDOR|Supplier|N"},
        {&desk::FrmPreVisitorCategory::cmdNext, "VENDOR|Supplier|N"},
        {&desk::FrmPreVisitorCategory::cmdEnd, "VENDOR|Supplier|N"},
        {&desk::FrmPreVisitorCategory::cmdTop, "VISITOR|General visitor|N"},
        {&desk::FrmPreVisitorCategory::cmdPrevious, "VISITOR|General visitor|N"},
        {&desk::FrmPreVisitorCategory::cmdNext, "VISITOR|General visitor|N"},
        {&desk::FrmPreVisitorCategory::cmdNext, "CONTRACT|Contractor|Y"},
    };
    for (const Step &s : steps) {
        Click(window.*s.button);
        EXPECT_EQ(Shown(), s.shown);
    }
    window.OptionOff.SetValue(true);
    EXPECT_FALSE(window.cmdTop.Enabled());
}

TEST_F(CategoryTest, NavigationSeesWhatAnotherDeskAddedOrDeletedMeanwhile)
{
    window.OptionOn.SetValue(true);
    Click(window.cmdEnd);
    // A second connection to the same database plays the other desk.
    db::Connection other;
    other.Open(DbConnection().ConnectionString());
    other.Execute("DELETE FROM preVisitorCategory WHERE Visitor_Category = ?", {"CONTRACT"});
    other.Execute("INSERT INTO preVisitorCategory (Visitor_Category, Visitor_Desc, TrainingFlag) VALUES (?, ?, ?)",
                  {"COURIER", "Parcels", 1});
    // From VENDOR, Next reaches the row just added. Two steps back then pass VENDOR and land on
    // VISITOR, because CONTRACT is gone.
    Click(window.cmdNext);
    EXPECT_EQ(Shown(), "COURIER|Parcels|Y");
    Click(window.cmdPrevious);
    Click(window.cmdPrevious);
    EXPECT_EQ(Shown(), "VISITOR|General visitor|N");
}

TEST_F(CategoryTest, EditAndDeleteNeedTheirRights)
{
    desk::CurrentSession().CurrentUserId = "GUEST";
    // A new window, since the fixture's was shown while CLERK was signed in.
    desk::FrmPreVisitorCategory guest;
    guest.Show();
    boxes->Expect(Box("User is not allowed to perform Edit task.", forms::VbExclamation));
    Click(guest.cmdEdit);
    boxes->Expect(Box("User is not allowed to perform Delete task.", forms::VbExclamation));
    Click(guest.cmdDelete);
    // A refused right opens no entry: the mode stays as it was and Save stays disabled.
    EXPECT_EQ(guest.Mode(), "NORMAL");
    EXPECT_FALSE(guest.cmdSave.Enabled());
}

} // namespace
