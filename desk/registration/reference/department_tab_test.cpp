// The Department Code tab: where it departs from the badge tab.

#include "desk/registration/reference/reference_tab_test_support.h"

#include "desk/base/session.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"

namespace desk::testing {
namespace {

using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

// Each test starts with the window open on tab 3, as the base fixture's SetUp leaves it. The mode
// is read from the window, not the tab, and Save queues a Yes to the named question before it
// clicks.
class DepartmentTabTest : public ReferenceTabTest {
protected:
    DepartmentTabTest() : ReferenceTabTest(3) {}
    registration::DepartmentTab &Tab() { return window->tabDept; }
    void Save(const QString &question) { SaveWith(Tab().CmdSaveDept, question); }
    QString Mode() const { return ModeWord(window->BadgeDeptMode); }
    // The tests count on two departments to begin with: a refused save must leave 2, and an add
    // followed by a delete must come back to 2.
    long Departments() { return Count(QStringLiteral("SELECT count(*) FROM Department")); }
};

// One code goes through the three entries in turn, so the later steps rest on the earlier ones:
// the edit needs the stored SEC row, and the delete needs it still there.
TEST_F(DepartmentTabTest, ADepartmentIsAddedChangedAndDeletedWithExitLockedMeanwhile)
{
    EXPECT_EQ(CaptionsThatDoNotFit(*window), QStringList());
    Click(Tab().CmdNewDept);
    EXPECT_FALSE(Tab().CmdExitDept.Enabled());
    Type(Tab().ComboDept_code, QStringLiteral("SEC"));
    Type(Tab().txtdept_desc, QStringLiteral("Security"));
    Save(QStringLiteral("Confirm To Save?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT dept_desc FROM Department WHERE dept_code = 'SEC'")).ToString(),
              "Security");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT dept_date FROM Department WHERE dept_code = 'SEC'")).ToDate(), Today);
    EXPECT_TRUE(Tab().CmdExitDept.Enabled());
    // Unlike the badge tab, the new code is not put in the list.
    EXPECT_EQ(Tab().ComboDept_code.ListCount(), 0);

    Click(Tab().CmdEditDept);
    // Edit fills the code list from the table: the two departments at the start and SEC make 3.
    EXPECT_EQ(Tab().ComboDept_code.ListCount(), 3);
    Type(Tab().ComboDept_code, QStringLiteral("SEC"));
    FocusTo(Tab().txtdept_desc);
    EXPECT_EQ(Tab().txtdept_desc.Text(), QStringLiteral("Security"));
    Tab().txtdept_desc.SetText(QStringLiteral("Guards"));
    Save(QStringLiteral("Confirm To Update?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT dept_desc FROM Department WHERE dept_code = 'SEC'")).ToString(), "Guards");

    Click(Tab().CmdDelDept);
    Type(Tab().ComboDept_code, QStringLiteral("SEC"));
    FocusTo(Tab().txtdept_desc);
    Save(QStringLiteral("Confirm To Delete?"));
    EXPECT_EQ(Departments(), 2);

    // Cancel ends an entry and empties the code list.
    Click(Tab().CmdEditDept);
    Click(Tab().CmdCancelDept);
    EXPECT_EQ(Mode(), QStringLiteral("CANCEL"));
    EXPECT_EQ(Tab().ComboDept_code.ListCount(), 0);
    EXPECT_TRUE(Tab().CmdExitDept.Enabled());
}

// The code is found free before the confirmation is asked.
TEST_F(DepartmentTabTest, ACodeTakenIsRefusedBeforeTheConfirmation)
{
    Click(Tab().CmdNewDept);
    Tab().ComboDept_code.SetText(QStringLiteral("adm"));
    Tab().txtdept_desc.SetText(QStringLiteral("Admin"));
    boxes->Expect(Box(QStringLiteral("Record already Exist."), forms::VbExclamation));
    Click(Tab().CmdSaveDept);
    EXPECT_EQ(Departments(), 2);
    // The refusal keeps the entry open with its mode, so the user can correct the code; the Cancel
    // below is what ends it.
    EXPECT_EQ(Mode(), QStringLiteral("NEW"));
    Click(Tab().CmdCancelDept);
    EXPECT_EQ(Mode(), QStringLiteral("CANCEL"));
}

TEST_F(DepartmentTabTest, AnApostropheInTheCodeIsRefusedAtEachCheck)
{
    const auto refusal = Box(QStringLiteral("System will not allow ' in the department code!"), forms::VbExclamation);
    Click(Tab().CmdNewDept);
    Type(Tab().ComboDept_code, QStringLiteral("A'B"));
    boxes->Expect(refusal); // leaving the code box
    FocusTo(Tab().txtdept_desc);
    // The refusal sends the focus back to the code box, so the user is not left in the
    // description; its GotFocus handler is therefore called by name below.
    EXPECT_TRUE(Tab().ComboDept_code.HasFocus());
    boxes->Expect(refusal); // entering the description
    Tab().txtdept_desc_GotFocus();
    Tab().txtdept_desc.SetText(QStringLiteral("Quote"));
    boxes->Expect(refusal); // Save
    // Calling the handler rather than clicking tests Save's own check without depending on focus
    // events.
    Tab().CmdSaveDept_Click();
    EXPECT_EQ(Departments(), 2);
    EXPECT_EQ(Mode(), QStringLiteral("NEW"));
}

TEST_F(DepartmentTabTest, ACodeAVisitNamesIsNotDeletedOneOnlyAnEmployeeNamesIs)
{
    const QString refusal = QStringLiteral(
        "Unable to Delete this Department Code. Department Code has been used in Registration.");
    // The deleting case has to stay last. The two refused ones leave ENG in the table for the
    // next, while the employee case removes it, and a case after that would have no ENG to try.
    struct Case {
        const char *name;
        std::function<void()> use;
        bool deleted;
    } cases[] = {
        {"a visit on site",
         [] { RegistrationRow(Card, "V01", Today, QTime(9, 0)).Set(QStringLiteral("Dept"), "ENG").Insert(); }, false},
        {"a finished visit", [] { RegistrationOutRow(Card, Today, Today).Set(QStringLiteral("Dept"), "ENG").Insert(); },
         false},
        {"an employee",
         [] { EmployeeRow(QStringLiteral("E1"), QStringLiteral("Lim"), QStringLiteral("ENG")).Insert(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows of the case before are cleared, so that in these tables ENG is named only by
        // the row this case inserts.
        for (const char *table : {"Registration", "RegistrationOut", "Employee"})
            DbConnection().Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        c.use();
        Click(Tab().CmdDelDept);
        Type(Tab().ComboDept_code, QStringLiteral("ENG"));
        // A refused delete shows its box twice, once when the focus moves on from the code and
        // again on Save, so each is queued just before the step that raises it.
        if (!c.deleted)
            boxes->Expect(Box(refusal, forms::VbExclamation));
        FocusTo(Tab().txtdept_desc);
        if (c.deleted) {
            Save(QStringLiteral("Confirm To Delete?"));
        } else {
            boxes->Expect(Box(refusal, forms::VbExclamation));
            Click(Tab().CmdSaveDept);
            EXPECT_TRUE(Tab().ComboDept_code.Enabled());
            Click(Tab().CmdCancelDept);
        }
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM Department WHERE dept_code = 'ENG'")).ToLong(),
                  c.deleted ? 0 : 1);
    }
}

TEST_F(DepartmentTabTest, TheSearchTakesAnApostropheAsALetter)
{
    DbConnection().Execute(QStringLiteral("UPDATE Department SET dept_desc = ? WHERE dept_code = 'ENG'"),
                           {QStringLiteral("Director's Office")});
    // The letter may be typed in lower case. Moving the focus to the value box leaves the type
    // box, and that fills the list for the letter.
    Type(Tab().TxtSearhIdDept, QStringLiteral("d"));
    FocusTo(Tab().ComboSearchDept);
    // The value does not end in a closing bracket, so it is matched against the description, here
    // regardless of case.
    Tab().ComboSearchDept.SetText(QStringLiteral("director's office"));
    Click(Tab().CmdSearchD);
    EXPECT_EQ(Tab().ComboDept_code.Text(), QStringLiteral("ENG"));
    EXPECT_EQ(Mode(), QStringLiteral("NORMAL"));
    Type(Tab().TxtSearhIdDept, QStringLiteral("p"));
    FocusTo(Tab().ComboSearchDept);
    EXPECT_EQ(Tab().ComboSearchDept.ListCount(), 2);
    Tab().ComboSearchDept.SetText(QStringLiteral("EN'G"));
    boxes->Expect(Box(QStringLiteral("Record Does Not Exist."), forms::VbExclamation));
    Click(Tab().CmdSearchD);
    // A search that finds nothing still empties the letter and the value, so both are entered
    // afresh.
    Type(Tab().TxtSearhIdDept, QStringLiteral("p"));
    FocusTo(Tab().ComboSearchDept);
    Tab().ComboSearchDept.SetText(QStringLiteral("eng"));
    Click(Tab().CmdSearchD);
    EXPECT_EQ(Tab().ComboDept_code.Text(), QStringLiteral("ENG"));
    EXPECT_EQ(Mode(), QStringLiteral("NORMAL"));
}

} // namespace
} // namespace desk::testing
