/*
 * Works the employee window against a real test database: each test opens the window, clicks and
 * types as a user would, and compares the fields, the mode and the stored rows. Message boxes are
 * scripted beforehand with the expected text and the answer to give. The fixture supplies two
 * users, two departments and two employees, and the tests cover browsing, New, Edit and Delete.
 */
#include "desk/employees/employee_test_rows.h"
#include "desk/employees/frm_employee_profile.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"
#include "platform/forms/testing.h"

#include <QGroupBox>
#include <QStyleOptionGroupBox>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::ExpectedBox;
using forms::testing::ScriptedMessageBoxes;
using forms::testing::Type;

// Holds the shared rows and the window under test. Open is left to each test, so rows and the
// current user can be changed before the window reads them.
class EmployeeProfileTest : public DeskTest {
protected:
    EmployeeProfileTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        // CLERK lacks the right to modify and serves the refused Edit; ADMIN is the user of the
        // other steps.
        PasswordsRow(QStringLiteral("CLERK"), 2, core::Value()).Set("usrModify", false).Insert();
        PasswordsRow(QStringLiteral("ADMIN"), 1, core::Value()).Insert();
        // The blanks are deliberate: Edit and Delete work for this user only if the window trims
        // the id.
        CurrentSession().CurrentUserId = QStringLiteral(" ADMIN ");
        // Inserted out of order, so finding ADM first in the window's list shows that the
        // departments come sorted.
        for (const char *code : {"ENG", "ADM"})
            DepartmentRow(QLatin1String(code)).Insert();
        // Has nearly every field filled, with a trailing blank in the vehicle number to show that
        // it is kept. E002 leaves the optional fields unset, so values left over from E001 would
        // be noticed.
        EmployeeRow(QStringLiteral("E001"), QStringLiteral("Ann Lee"))
            .Set("empBadge", "B1")
            .Set("empEmail", "ann@site.test")
            .Set("empHP", "012")
            .Set("empPhone", "03-1")
            .Set("empVehicleNo", "WXY 1 ")
            .Insert();
        EmployeeRow(QStringLiteral("E002"), QStringLiteral("Bob Tan"), QStringLiteral("ENG")).Insert();
    }
    void Open()
    {
        window = std::make_unique<FrmEmployeeProfile>();
        window->Show();
    }
    static QStringList Employees() { return EmployeeTableRows(); }
    // Lists the eight fields in the same order in which Fill takes them, so what was typed can be
    // compared directly with what is shown.
    QStringList Fields() const
    {
        const FrmEmployeeProfile &w = *window;
        return {w.cboEmpNo.Text(), w.cboEmpName.Text(), w.txtBadgeNo.Text(),  w.cboDepartment.Text(),
                w.txtEmail.Text(), w.txtHP.Text(),      w.txtOfficeNo.Text(), w.txtEmpVehicle.Text()};
    }
    void Fill(const QStringList &values)
    {
        FrmEmployeeProfile &w = *window;
        w.cboEmpNo.SetText(values[0]);
        w.cboEmpName.SetText(values[1]);
        w.txtBadgeNo.SetText(values[2]);
        w.cboDepartment.SetText(values[3]);
        w.txtEmail.SetText(values[4]);
        w.txtHP.SetText(values[5]);
        w.txtOfficeNo.SetText(values[6]);
        w.txtEmpVehicle.SetText(values[7]);
    }
    // The script must exist before the click, because the boxes appear while the click is being
    // handled.
    void Save(std::vector<ExpectedBox> expected)
    {
        ScriptedMessageBoxes script(std::move(expected));
        Click(window->cmdSave);
    }
    static ExpectedBox Refusal(const char *text) { return Box(QLatin1String(text), forms::VbExclamation); }
    static ExpectedBox Question(const QString &text, int answer = forms::VbYes)
    {
        return Box(text, forms::VbQuestion, answer);
    }

    std::unique_ptr<FrmEmployeeProfile> window;
};

// Every control of a frame inside the frame's border and under its title, as
// the window's style draws them: "frame/control" for each that is not.
QStringList ControlsOutsideTheirFrames(const QWidget &window)
{
    QStringList outside;
    for (const QGroupBox *box : window.findChildren<QGroupBox *>()) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxFrame;
        // A title takes room at the top of the frame, so it is counted only when there is one;
        // otherwise the usable area would come out wrong.
        if (!box->title().isEmpty())
            option.subControls |= QStyle::SC_GroupBoxLabel;
        const QRect inner = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents,
                                                         box);
        // Only direct children are measured, as a child's geometry is relative to its own parent.
        // Controls of a nested frame are checked when the outer loop reaches that frame.
        for (const QWidget *child : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!inner.contains(child->geometry()))
                outside << box->objectName() + '/' + child->objectName();
    }
    return outside;
}

TEST_F(EmployeeProfileTest, BrowsingStartsAfterTheLastEmployeeAndShowsEveryField)
{
    Open();
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*window), QStringList());
    EXPECT_EQ(ControlsOutsideTheirFrames(*window), QStringList());
    // Neither side of the switch is chosen until the user chooses one.
    EXPECT_FALSE(window->OptionOff.Value());
    EXPECT_FALSE(window->cmdTop.Enabled());
    EXPECT_FALSE(window->OptionOn.Value());
    EXPECT_EQ(window->cboDepartment.List(0), QStringLiteral("ADM"));
    // Setting the option from code runs its Click handler, just as a user's choice would.
    window->OptionOn.SetValue(true);
    Click(window->cmdNext); // past the end: nothing shown
    EXPECT_EQ(Fields(), QStringList(8, QString()));
    // The cursor starts past the end, so the first Previous lands on the last employee, E002.
    Click(window->cmdPrevious);
    EXPECT_EQ(Fields(), QStringList({"E002", "Bob Tan", "", "ENG", "", "", "", ""}));
    Click(window->cmdTop);
    EXPECT_EQ(Fields(), QStringList({"E001", "Ann Lee", "B1", "ADM", "ann@site.test", "012", "03-1", "WXY 1 "}));
    Click(window->cmdNext);
    EXPECT_EQ(window->txtEmail.Text(), QString()); // not the previous employee's
    // Two further steps past the last employee must leave E002 on show, not blank the fields.
    Click(window->cmdNext);
    Click(window->cmdNext);
    EXPECT_EQ(window->cboEmpNo.Text(), QStringLiteral("E002"));
    EXPECT_FALSE(window->cboEmpNo.Enabled());
}

TEST_F(EmployeeProfileTest, BrowsingSeesWhatAnotherDeskAddedOrDeletedMeanwhile)
{
    Open();
    window->OptionOn.SetValue(true);
    Click(window->cmdEnd);
    // A second connection plays the other desk, changing rows while the window's cursor is already
    // open on E002.
    db::Connection other;
    other.Open(DbConnection().ConnectionString());
    other.Execute("DELETE FROM Employee WHERE empNo = ?", {"E001"});
    other.Execute("INSERT INTO Employee (empNo, empName, empDept) VALUES (?, ?, ?)", {"E003", "Cy Ong", "ENG"});
    // E003 was added after the list was opened, and Next still finds it; Top then gives E002,
    // since E001 is gone.
    Click(window->cmdNext);
    EXPECT_EQ(window->cboEmpNo.Text(), QStringLiteral("E003"));
    Click(window->cmdTop);
    EXPECT_EQ(window->cboEmpNo.Text(), QStringLiteral("E002"));
}

TEST_F(EmployeeProfileTest, NewChecksTheNumberFirstThenTheFieldsAndStoresThemTrimmed)
{
    Open();
    Click(window->cmdNew);
    EXPECT_EQ(window->Mode(), QStringLiteral("NEW"));
    EXPECT_TRUE(window->cboEmpNo.HasFocus());
    // Each row gives the typed fields, the message expected and the control that must get the
    // focus. The first row breaks several rules at once, which shows that the number's characters
    // are checked before any blank field.
    const struct {
        QStringList typed;
        const char *message;
        forms::Control *focus;
    } refusals[] = {
        {{"E'9", "", "", "", "", "", "", ""}, "Invalid character detected!", &window->cboEmpNo},
        {{"  ", "Cy", "", "ADM", "", "", "", ""}, "Employee Number Cannot Be Blank!", &window->cboEmpNo},
        {{"E009", " ", "", "ADM", "", "", "", ""}, "Employee Name Be Blank!", &window->cboEmpName},
        {{"E009", "Cy", "", "", "", "", "", ""}, "Employee Department Be Blank!", &window->cboDepartment},
        {{" E001 ", "Cy", "", "ADM", "", "", "", ""}, "Record already Exist.", &window->cboEmpNo},
        {{"e001", "Cy", "", "ADM", "", "", "", ""}, "Record already Exist.", &window->cboEmpNo},
    };
    for (const auto &r : refusals) {
        Fill(r.typed);
        Save({Refusal(r.message)});
        // Compared with the text as typed, blanks included: a refusal must not put the trimmed
        // values back into the boxes.
        EXPECT_EQ(Fields(), r.typed) << r.message;
        EXPECT_TRUE(r.focus->HasFocus()) << r.message;
        EXPECT_EQ(window->Mode(), QStringLiteral("NEW"));
    }
    // On while an entry is under way changes nothing.
    {
        ScriptedMessageBoxes script({Refusal("Please complete your entry!")});
        window->OptionOn.SetValue(true);
    }
    EXPECT_TRUE(window->OptionOff.Value());
    EXPECT_TRUE(window->cmdSave.HasFocus());
    // Each value is padded to show what gets trimmed: the stored row keeps blanks only in the
    // vehicle number. The apostrophe is accepted in a name, though E'9 was refused as a number.
    Fill({" E009 ", " Cy O'Neil ", " B9 ", " STO ", " cy@site.test ", " 019 ", " 03-9 ", " VAN 9 "});
    Save({Question(QStringLiteral("Confirm To Save?"), forms::VbNo)});
    // Answering No writes nothing and keeps the entry, so the next Save needs no retyping.
    EXPECT_EQ(Employees().size(), 2);
    Save({Question(QStringLiteral("Confirm To Save?"))});
    EXPECT_EQ(Employees().back(), QStringLiteral("E009|Cy O'Neil|B9|STO|cy@site.test|019|03-9| VAN 9 "));
    EXPECT_EQ(window->Mode(), QStringLiteral("SAVE"));
    EXPECT_EQ(Fields(), QStringList(8, QString()));
    EXPECT_FALSE(window->cboEmpNo.Enabled());
    EXPECT_FALSE(window->cmdTop.Enabled());
    EXPECT_TRUE(window->cmdNew.Enabled());
}

TEST_F(EmployeeProfileTest, EditNeedsTheRightAndWritesThePickedEmployee)
{
    CurrentSession().CurrentUserId = QStringLiteral("CLERK");
    Open();
    {
        ScriptedMessageBoxes script({Refusal("User is not allowed to perform Edit task.")});
        Click(window->cmdEdit);
    }
    EXPECT_EQ(window->Mode(), QStringLiteral("NORMAL"));
    // The window reads the user when it loads, so a new user takes effect only in a new window.
    window.reset();
    CurrentSession().CurrentUserId = QStringLiteral("ADMIN");
    Open();
    Click(window->cmdEdit);
    EXPECT_EQ(window->cboEmpNo.ListCount(), 2);
    // Picking a row fills the fields from the record, which the checks after it then change one by
    // one.
    window->cboEmpNo.SetListIndex(0);
    EXPECT_EQ(Fields(), QStringList({"E001", "Ann Lee", "B1", "ADM", "ann@site.test", "012", "03-1", "WXY 1 "}));
    forms::testing::FocusTo(window->cboEmpName); // leaving the number box shows its employee
    window->cboEmpName.SetText(QString());
    Save({Refusal("Employee Name Be Blank!")});
    EXPECT_TRUE(window->cboEmpName.HasFocus());
    window->cboEmpName.SetText(QStringLiteral("Ann Lee-Tan"));
    window->txtEmail.SetText(QString());
    Save({Question(QStringLiteral("Confirm To Update?"))});
    // The cleared email is stored as an empty text, printed as nothing between the bars, while a
    // field never set prints as "-".
    EXPECT_EQ(Employees().front(), QStringLiteral("E001|Ann Lee-Tan|B1|ADM||012|03-1|WXY 1 "));

    Click(window->cmdEdit);
    // A number must be given again for each Edit; a blank one is answered like an unknown one.
    Fill({"", "Someone", "", "ADM", "", "", "", ""});
    Save({Refusal("Record does not Exist.")});
    Click(window->cmdExit); // during an entry, without a question
    EXPECT_FALSE(window->IsLoaded());
}

TEST_F(EmployeeProfileTest, DeletingAnEmployeeWithTrackingRowsAsksFirstAndTakesThemInOneTransaction)
{
    // Two rows for one employee, so the counts further down show that all of them stay or go
    // together.
    EmpRegistrationRow(QStringLiteral("E001"), QDate(2026, 12, 17), QTime(9, 0), QStringLiteral("1")).Insert();
    EmpRegistrationRow(QStringLiteral("E001"), QDate(2026, 12, 16), QTime(9, 0), QStringLiteral("2")).Insert();
    const QString tracking = QStringLiteral("Employee In/Out Tracking transaction found in this employee. \r"
                                            "This process will delete all the detail transaction. \r\r"
                                            "Are you sure want to DELETE? ");
    Open();
    Click(window->cmdDelete);
    window->cboEmpNo.SetListIndex(0);
    // No leaves the entry in delete mode with the number still chosen, ready for the saves that
    // follow.
    Save({Question(tracking, forms::VbNo)});
    EXPECT_EQ(window->Mode(), QStringLiteral("DEL"));
    EXPECT_TRUE(window->cboEmpNo.Enabled());
    {
        // A failure half-way leaves the employee and the rows; the entry stays.
        db::testing::FailNthCall fail(4);
        Save({Question(tracking), InjectedFailureBox()});
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_EQ(Employees().size(), 2);
    EXPECT_EQ(DbConnection().ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM EmpRegistration")).ToLong(), 2);
    EXPECT_EQ(window->Mode(), QStringLiteral("DEL"));
    // Succeeds without picking the employee again, because the failed save kept the entry as it
    // was.
    Save({Question(tracking)});
    EXPECT_EQ(Employees(), QStringList({"E002|Bob Tan|-|ENG|-|-|-|-"}));
    EXPECT_EQ(DbConnection().ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM EmpRegistration")).ToLong(), 0);

    Click(window->cmdDelete);
    // Typed instead of picked this time, and without tracking rows the plain question is asked.
    window->cboEmpNo.SetText(QStringLiteral("E002"));
    Save({Question(QStringLiteral("Confirm To Delete?"))});
    EXPECT_EQ(Employees(), QStringList());
}

} // namespace
} // namespace desk::testing
