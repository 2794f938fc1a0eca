/*
 * Drives the property release window as a user would and checks what it shows and what it leaves
 * in the database. FromTheDesk opens it for a visitor and runs a script while it is modal, AddLine
 * answers the line dialog behind cmdAdd, and PickRequester fills the employee box. Windows and
 * message boxes appear in the middle of a click, so a script or an expected box has to be
 * registered before the action that brings it up.
 */
#include "desk/gate/gate_test_support.h"
#include "desk/gate/gate_windows.h"
#include "desk/gate/property/frm_property_release_out.h"
#include "desk/gate/property/frm_property_to_release.h"

#include "desk/base/session.h"
#include "desk/common/window_catalog.h"
#include "desk/common/window_interfaces.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"
#include "platform/forms/show.h"

namespace desk::testing {
namespace {

using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::ClickItem;
using forms::testing::DoubleClickItem;
using forms::testing::FocusTo;
using forms::testing::Type;
using gate::frmPropertyReleaseOut;
using gate::frmPropertyToRelease;

const QString Visitor = QStringLiteral("800101015001");

class PropertyReleaseOutTest : public GateWindowTest {
protected:
    void SetUp() override
    {
        GateWindowTest::SetUp();
        // The window lists these as E9, E7, E10, descending as text: '1' sorts before '7', so E10
        // comes last although its number is the highest.
        for (const char *number : {"E10", "E7", "E9"})
            EmployeeRow(QLatin1String(number), QStringLiteral("Staff %1").arg(number), QStringLiteral("ENG")).Insert();
    }

    // The registration desk's "Property Release" button: the window made by
    // name, the visitor handed over as bearer.
    void FromTheDesk(const QString &company, const std::function<void(frmPropertyReleaseOut &)> &script)
    {
        std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("frmPropertyReleaseOut"));
        ASSERT_TRUE(window);
        // Identity and name go in with blanks around them, so the tests that expect them without
        // blanks also prove the trimming. The company is passed on as given, which lets a case
        // hand over a blank one.
        Face<PropertyReleaseOutFace>(*window).InitIDParameter(" " + Visitor + " ", " Tan ", company);
        windows.On<frmPropertyReleaseOut>(script);
        forms::ShowModal(*window, nullptr);
    }

    // The line dialog, adding one line.
    void AddLine(frmPropertyReleaseOut &w, const QString &model, bool returnable)
    {
        // Captures by copy because the script is kept and run later, when the click on cmdAdd
        // opens the dialog.
        windows.On<frmPropertyToRelease>([=](frmPropertyToRelease &line) {
            Type(line.fields.txtModel, model);
            Type(line.fields.txtDesc, model + " item");
            Type(line.fields.txtQty, "1");
            line.chkReturnable.SetValue(returnable ? 1 : 0);
            Click(line.cmdAction);
        });
        Click(w.cmdAdd);
    }

    // Typed into the requester box, which is then left.
    void PickRequester(frmPropertyReleaseOut &w, const QString &number)
    {
        // The number is looked up when the box loses the focus, not when its text changes, so the
        // focus has to enter the box first and then move on.
        FocusTo(w.cboEmpNo);
        w.cboEmpNo.SetText(number);
        FocusTo(w.lvwPropertyDetail);
    }

    static QStringList Lines()
    {
        // In SQL a NULL joined with || makes the whole text NULL, so the two optional columns fall
        // back to '-'. Appending '' first turns a date or time into text that COALESCE can pair
        // with '-'.
        return Column("SELECT LineNo || '|' || Model || '|' || PRReturnable || '|' || "
                      "COALESCE(ExpectedReturnDate || '', '-') || '|' || COALESCE(PRReturnTime || '', '-') "
                      "FROM PropertyRelease_Details ORDER BY PRId, LineNo");
    }
};

TEST_F(PropertyReleaseOutTest, TheBearerWayFixesTheVisitorAndPicksTheRequester)
{
    FromTheDesk(" Acme ", [&](frmPropertyReleaseOut &w) {
        EXPECT_EQ(w.Caption(), "Property Release");
        EXPECT_EQ(QStringList({w.txtIdentification.Text(), w.txtName.Text(), w.txtCompany.Text()}),
                  QStringList({Visitor, "Tan", "Acme"}));
        EXPECT_FALSE(w.txtIdentification.Enabled() || w.txtName.Enabled() || w.txtCompany.Enabled());
        EXPECT_TRUE(w.cboEmpNo.Enabled());
        EXPECT_FALSE(w.cmdRemove.Enabled());
        EXPECT_EQ(ComboItems(w.cboEmpNo), QStringList({"E9", "E7", "E10"}));
        EXPECT_EQ(QStringList({w.txtKeyedBy.Text(), w.txtDate.Text(), w.txtTime.Text()}),
                  QStringList({"GUARD", "05 Jan 2026", "02:35 PM"}));
        w.cboEmpNo.SetListIndex(1);
        EXPECT_EQ(w.txtEmpName.Text() + '/' + w.txtDept.Text(), "Staff E7/ENG");

        FocusTo(w.cboEmpNo);
        w.cboEmpNo.SetText(" E8 ");
        // The message quotes the trimmed number. An unknown employee empties all three boxes and
        // draws the focus back from the list.
        boxes->Expect(Box("Employee Number E8 cannot found in Employee Master!", forms::VbExclamation));
        FocusTo(w.lvwPropertyDetail);
        EXPECT_EQ(w.cboEmpNo.Text() + w.txtEmpName.Text() + w.txtDept.Text(), "");
        EXPECT_TRUE(w.cboEmpNo.HasFocus());
        EXPECT_EQ(CaptionsThatDoNotFit(w), QStringList());
        Click(w.cmdCancel);
    });
    EXPECT_EQ(ReleaseTables(), QStringList());
}

struct ValidationCase {
    const char *name;
    const char *company; // the visitor's, handed over
    const char *employee;
    bool withLine;
    const char *message;
    const char *focus; // "" when the field is disabled or none is named
};

void PrintTo(const ValidationCase &c, std::ostream *os) { *os << c.name; }

class ReleaseValidation : public PropertyReleaseOutTest, public ::testing::WithParamInterface<ValidationCase> {};

// Each case leaves out one value and supplies the rest, so the expected message can be tied to
// that one check. A refused save must keep the window open and write nothing.
TEST_P(ReleaseValidation, StopsAtTheFirstMissingValue)
{
    const ValidationCase &c = GetParam();
    FromTheDesk(QString::fromUtf8(c.company), [&](frmPropertyReleaseOut &w) {
        if (*c.employee)
            PickRequester(w, QString::fromUtf8(c.employee));
        if (c.withLine)
            AddLine(w, "Drill", false);
        // Starts from another control, so the focus afterwards is the doing of the click: on the
        // named box, or on cmdSave itself when no box takes it.
        FocusTo(w.cmdAdd);
        boxes->Expect(Box(QString::fromUtf8(c.message), forms::VbExclamation));
        Click(w.cmdSave);
        EXPECT_TRUE(w.IsLoaded());
        EXPECT_EQ(w.ActiveControl()->Name(), *c.focus ? QLatin1String(c.focus) : QLatin1String("cmdSave"));
        Click(w.cmdCancel);
    });
    EXPECT_EQ(ReleaseTables(), QStringList());
}

// A company of two blanks counts as missing, and its box is disabled in the bearer way, so the
// focus cannot move there. A new release needs at least one line; a reopened one may be saved
// empty, which deletes it.
INSTANTIATE_TEST_SUITE_P(
    Checks, ReleaseValidation,
    ::testing::Values(ValidationCase{"NoCompanyCannotBeTyped", "  ", "E7", true, "Bearer Company cannot be blank!", ""},
                      ValidationCase{"NoRequester", "Acme", "", true, "Employee Number cannot be blank!", "cboEmpNo"},
                      ValidationCase{"NoLineInANewRelease", "Acme", "E7", false,
                                     "Property Release detail cannot be blank!", ""}),
    [](const auto &validation) { return std::string(validation.param.name); });

TEST_F(PropertyReleaseOutTest, ASaveWritesTheReleaseAndItsLinesOneToNReturnDatesOnlyWhereReturnable)
{
    FromTheDesk("Acme", [&](frmPropertyReleaseOut &w) {
        PickRequester(w, "E9");
        for (const char *model : {"A", "B", "C"})
            AddLine(w, model, QLatin1String(model) != QLatin1String("B"));
        // Removing A leaves B and C showing their old numbers 2 and 3; the save then renumbers
        // them 1 and 2.
        ClickItem(w.lvwPropertyDetail, 0);
        boxes->Expect(Box("Confirm to REMOVE the selected line items?", forms::VbQuestion, forms::VbYes));
        Click(w.cmdRemove);
        EXPECT_EQ(w.lvwPropertyDetail.ItemText(0) + w.lvwPropertyDetail.ItemText(1), "23");
        Click(w.cmdSave);
        EXPECT_FALSE(w.IsLoaded());
    });
    EXPECT_EQ(Column("SELECT BearerIDNo || '|' || BearerName || '|' || EmpNo || '|' || EmpName || '|' || KeyedBy || "
                     "'|' || DateOut FROM PropertyRelease_Master"),
              QStringList({Visitor + "|Tan|E9|Staff E9|GUARD|2026-01-05"}));
    EXPECT_EQ(Column("SELECT TimeOut FROM PropertyRelease_Master"), QStringList({"14:35:00"}));
    // B is not returnable and gets NULL for its expected date. C keeps the day the dialog offered,
    // here today, since AddLine sets none.
    EXPECT_EQ(Lines(), QStringList({"1|B|0|-|-", "2|C|1|2026-01-05|-"}));
}

TEST_F(PropertyReleaseOutTest, TheReleaseOfTheDayIsReopenedAndKeepsTheReturnsOfLinesThatStayReturnable)
{
    // Today's release has one returned line and one that is not returnable. The release of the day
    // before belongs to the same visitor and must not be picked up.
    const qint64 id = AddRelease(Visitor, "E7", Monday);
    AddReleasedLine(id, 1, true, true);
    AddReleasedLine(id, 2, false);
    AddReleasedLine(AddRelease(Visitor, "E7", Monday.addDays(-1)), 1, true);
    clock.SetNow(QDateTime(Monday, QTime(16, 5)));
    FromTheDesk("Acme", [&](frmPropertyReleaseOut &w) {
        EXPECT_EQ(w.CurrentRelease(), id);
        EXPECT_EQ(ListRows(w.lvwPropertyDetail),
                  QStringList({"1|M1|Item 1|1||Yes|12 Jan 2026|1", "2|M2|Item 2|1||No||2"}));
        EXPECT_EQ(w.txtCompany.Text() + '/' + w.cboEmpNo.Text(), "Carrier/E7");
        EXPECT_TRUE(w.cmdRemove.Enabled());
        windows.On<frmPropertyToRelease>([](frmPropertyToRelease &line) {
            EXPECT_EQ(line.cmdAction.Caption(), "Update");
            EXPECT_EQ(line.DTPReturn.Value(), QDate(2026, 1, 12));
            line.fields.txtRemarks.SetText("checked");
            Click(line.cmdAction);
        });
        DoubleClickItem(w.lvwPropertyDetail, 0);
        AddLine(w, "Cable", true);
        Click(w.cmdSave);
    });
    EXPECT_EQ(Column("SELECT count(*) FROM PropertyRelease_Master"), QStringList({"2"}));
    EXPECT_EQ(Column("SELECT TimeOut FROM PropertyRelease_Master WHERE PRId = " + QString::number(id)),
              QStringList({"16:05:00"}));
    EXPECT_EQ(Column("SELECT LineNo || '|' || Model || '|' || COALESCE(Remarks, '') || '|' || "
                     "COALESCE(PRReturnTime || '', '-') "
                     "FROM PropertyRelease_Details WHERE PRId = " +
                     QString::number(id) + " ORDER BY LineNo"),
              QStringList({"1|M1|checked|16:00:00", "2|M2||-", "3|Cable||-"}));
    EXPECT_EQ(Column("SELECT PRReturnDate FROM PropertyRelease_Details WHERE PRId = " + QString::number(id) +
                     " AND LineNo = 1"),
              QStringList({"2026-01-05"}));
}

TEST_F(PropertyReleaseOutTest, AReopenedReleaseSavedEmptyIsDeletedOnlyByAUserWhoMayDelete)
{
    const qint64 id = AddRelease(Visitor, "E7", Monday);
    AddReleasedLine(id, 1, true);
    // Removing lines changes the window's list alone; the tables are touched by cmdSave. With no
    // line left, cmdRemove is disabled.
    auto removeAll = [&](frmPropertyReleaseOut &w) {
        ClickItem(w.lvwPropertyDetail, 0);
        boxes->Expect(Box("Confirm to REMOVE the selected line items?", forms::VbQuestion, forms::VbYes));
        Click(w.cmdRemove);
        EXPECT_FALSE(w.cmdRemove.Enabled());
    };
    DbConnection().Execute("UPDATE Passwords SET usrDelete = 0 WHERE user_id = 'GUARD'");
    FromTheDesk("Acme", [&](frmPropertyReleaseOut &w) {
        removeAll(w);
        // The right is checked at the save, after the lines have left the list. The refusal keeps
        // the window open and the stored line in place.
        boxes->Expect(Box("User is not allowed to perform Delete task.", forms::VbExclamation));
        Click(w.cmdSave);
        EXPECT_TRUE(w.IsLoaded());
        Click(w.cmdCancel);
    });
    EXPECT_EQ(Column("SELECT count(*) FROM PropertyRelease_Details"), QStringList({"1"}));
    DbConnection().Execute("UPDATE Passwords SET usrDelete = 1 WHERE user_id = 'GUARD'");
    FromTheDesk("Acme", [&](frmPropertyReleaseOut &w) {
        removeAll(w);
        Click(w.cmdSave);
        EXPECT_FALSE(w.IsLoaded());
    });
    EXPECT_EQ(ReleaseTables(), QStringList());
}

TEST_F(PropertyReleaseOutTest, AFailedSaveKeepsTheWindowAndTheReleaseNewSoThatARetryCreatesItOnce)
{
    FromTheDesk("Acme", [&](frmPropertyReleaseOut &w) {
        PickRequester(w, "E9");
        AddLine(w, "A", true);
        AddLine(w, "B", false);
        // The click is repeated on the same window, so whatever a failed attempt leaves in it goes
        // into the next. If CurrentRelease kept the id of a release that was not stored, the retry
        // would take it for an existing one instead of creating it.
        EveryStepFailsCleanly(ReleaseTables,
                              [&] {
                                  Click(w.cmdSave);
                                  if (w.IsLoaded()) {
                                      EXPECT_EQ(w.CurrentRelease(), 0);
                                  }
                              },
                              {{}, {}, true});
        EXPECT_FALSE(w.IsLoaded());
    });
    EXPECT_EQ(Column("SELECT count(*) FROM PropertyRelease_Master"), QStringList({"1"}));
    EXPECT_EQ(Lines(), QStringList({"1|A|1|2026-01-05|-", "2|B|0|-|-"}));
}

TEST_F(PropertyReleaseOutTest, TheRequesterWayFixesTheEmployeeAndFindsTheReleaseOfTheDayByRequester)
{
    const qint64 byBearer = AddRelease("OTHER", "E9", Monday); // E9 is not its requester's
    AddReleasedLine(byBearer, 1, false);
    // The single release now has E7 as its number, so the window opened for E9 must not find it
    // and starts a new one.
    DbConnection().Execute("UPDATE PropertyRelease_Master SET EmpNo = 'E7'");
    frmPropertyReleaseOut w;
    w.SetEmployeeNumber(" E9 ");
    w.Show();
    EXPECT_FALSE(w.cboEmpNo.Enabled());
    EXPECT_EQ(ComboItems(w.cboEmpNo), QStringList({"E9"}));
    EXPECT_EQ(w.txtEmpName.Text() + '/' + w.txtDept.Text(), "Staff E9/ENG");
    EXPECT_TRUE(w.txtIdentification.Enabled() && w.txtName.Enabled() && w.txtCompany.Enabled());
    EXPECT_EQ(w.CurrentRelease(), 0);
    EXPECT_EQ(w.lvwPropertyDetail.ListCount(), 0);
    boxes->Expect(Box("Identification Number cannot be blank!", forms::VbExclamation));
    Click(w.cmdSave);
    EXPECT_TRUE(w.txtIdentification.HasFocus());
    Type(w.txtIdentification, "A-77");
    boxes->Expect(Box("Bearer Name cannot be blank!", forms::VbExclamation));
    Click(w.cmdSave);
    EXPECT_TRUE(w.txtName.HasFocus());
    const QString longBearer(120, QLatin1Char('x'));
    w.txtName.SetText(longBearer); // bearer fields are stored whole
    Type(w.txtCompany, "Couriers");
    AddLine(w, "Laptop", true);
    Click(w.cmdSave);
    EXPECT_EQ(Column("SELECT BearerName FROM PropertyRelease_Master WHERE EmpNo = 'E9'"), QStringList({longBearer}));

    // Here an unknown number stays in the box with name and department blank, unlike a typed one,
    // which is refused and cleared.
    frmPropertyReleaseOut unknown;
    unknown.SetEmployeeNumber("E404");
    unknown.Show(); // no message
    EXPECT_EQ(unknown.txtEmpName.Text() + unknown.txtDept.Text(), "");
    EXPECT_EQ(unknown.cboEmpNo.Text(), "E404");
}

} // namespace
} // namespace desk::testing
