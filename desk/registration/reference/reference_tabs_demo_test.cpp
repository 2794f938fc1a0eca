// The reference tabs on the demonstration rows, as a user works them: a badge
// and a department added, changed and deleted, those a visit on site holds
// kept; an unknown visitor black-listed with the simulated camera's photo,
// warned of at the desk until released, and found by each search letter.

#include "desk/registration/frm_registration.h"
#include "desk/registration/registration_windows.h"

#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "desk/common/window_catalog.h"
#include "desk/testing/demo_day.h"
#include "desk/testing/fake_windows.h"
#include "platform/core/clock.h"
#include "platform/db/connection.h"
#include "platform/forms/testing.h"

#include <QDir>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::SelectTab;
using forms::testing::Type;

const QDate Today(2026, 3, 5);
const QString Stranger = QStringLiteral("900909099999");

// Puts a shown registration window on top of the demonstration rows, at a fixed date and time, so
// that the tests do not depend on the day they run.
class ReferenceDemoTest : public DemoDayTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        StartDemoDay(Today, QTime(10, 5));
        // Windows are made by name, so they have to be registered before MakeWindowAs asks for
        // FrmRegistration.
        RegisterRegistrationWindows();
        RegisterFakeWindows();
        window_ = MakeWindowAs<FrmRegistration>(QStringLiteral("FrmRegistration"));
        window_->Show();
    }
    void TearDown() override
    {
        // The window goes first, so that it does not outlive what the base fixture takes down.
        window_.reset();
        DemoDayTest::TearDown();
    }
    long Count(const QString &sql, const db::Params &params = {})
    {
        return long(DbConnection().ExecuteScalar(sql, params).ToLong());
    }
    void Yes(const QString &question) { boxes->Expect(Box(question, forms::VbQuestion, forms::VbYes)); }

    std::unique_ptr<FrmRegistration> window_;
};

TEST_F(ReferenceDemoTest, BadgesAndDepartmentsAreKeptAndThoseInUseStay)
{
    // One row for each tab under test. The controls are references to the live ones in the window;
    // worn is the code a visitor on site holds, whose delete must be refused with the text in
    // refusal.
    struct Code {
        int tab;
        forms::CommandButton &add, &edit, &remove, &save;
        forms::ComboBox &code;
        forms::TextBox &description;
        QString table, key, worn, refusal;
    } codes[] = {
        {2, window_->tabBadge.CmdNewBadge, window_->tabBadge.CmdEditBadge, window_->tabBadge.CmdDelBadge,
         window_->tabBadge.CmdSaveBadge, window_->tabBadge.combobadge_no, window_->tabBadge.txtbadge_desc, "Badge",
         "badge_no", "V002",
         "Unable to Delete this Badge Number. Badge Number has been issued to Visitor/Contractor/Vendor."},
        {3, window_->tabDept.CmdNewDept, window_->tabDept.CmdEditDept, window_->tabDept.CmdDelDept,
         window_->tabDept.CmdSaveDept, window_->tabDept.ComboDept_code, window_->tabDept.txtdept_desc, "Department",
         "dept_code", "STO", "Unable to Delete this Department Code. Department Code has been used in Registration."},
    };
    for (Code &c : codes) {
        SCOPED_TRACE(c.table.toStdString());
        SelectTab(window_->TABSMSENTRY, c.tab);
        // Table and column names cannot be bound as SQL parameters, so they are put into the text;
        // for Badge this counts the rows where badge_no is NEW9.
        const QString count = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 'NEW9'").arg(c.table, c.key);
        Click(c.add);
        Type(c.code, QStringLiteral("NEW9"));
        Type(c.description, QStringLiteral("Added at the desk"));
        Yes(QStringLiteral("Confirm To Save?"));
        Click(c.save);
        EXPECT_EQ(Count(count), 1);

        Click(c.edit);
        Type(c.code, QStringLiteral("NEW9"));
        // Moving on from the code lets the tab load the stored row before the description is
        // overwritten.
        FocusTo(c.description);
        c.description.SetText(QStringLiteral("Changed at the desk"));
        Yes(QStringLiteral("Confirm To Update?"));
        Click(c.save);

        Click(c.remove);
        Type(c.code, QStringLiteral("NEW9"));
        FocusTo(c.description);
        Yes(QStringLiteral("Confirm To Delete?"));
        Click(c.save);
        EXPECT_EQ(Count(count), 0);

        // What the visitor on site holds stays.
        Click(c.remove);
        Type(c.code, c.worn);
        // The refusal comes both on moving on from the code and on Save, so it is queued twice,
        // before each step in turn.
        boxes->Expect(Box(c.refusal, forms::VbExclamation));
        FocusTo(c.description);
        boxes->Expect(Box(c.refusal, forms::VbExclamation));
        Click(c.save);
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(c.table, c.key), {c.worn}), 1);
    }
}

TEST_F(ReferenceDemoTest, AStrangerIsBlackListedWithAPhotoAndWarnedOfUntilReleased)
{
    registration::BlackListedTab &black = window_->tabBlack;
    registration::RegistrationTab &reg = window_->tabReg;
    // Tries the stranger at the desk on tab 0 and cancels instead of saving, then goes back to tab
    // 4 for the steps that follow. When warned is false no box is queued, as none should appear.
    // The photo is expected in both runs, so it is to show after the release too, when the warning
    // no longer does.
    auto checkIn = [&](bool warned) {
        SelectTab(window_->TABSMSENTRY, 0);
        Click(reg.CmdNewReg);
        Type(reg.ComboReg_Id, Stranger);
        if (warned)
            boxes->Expect(Box(QStringLiteral("Record exist in Black-Listed Master."), forms::VbExclamation));
        FocusTo(reg.TxtReg_Name);
        // The listed visitor's photo shows at the desk.
        EXPECT_FALSE(reg.V_Image.Picture().isNull());
        Click(reg.CmdCancelReg);
        SelectTab(window_->TABSMSENTRY, 4);
    };

    SelectTab(window_->TABSMSENTRY, 4);
    Click(black.CmdNewBlack);
    Type(black.ComboBlack_Id, Stranger);
    FocusTo(black.TxtBlack_Name);
    Type(black.TxtBlack_Name, QStringLiteral("Stranger Danger"));
    Type(black.TxtBlack_Company, QStringLiteral("Nowhere Ltd"));
    Type(black.txtBlack_action, QStringLiteral("Trespass"));
    Yes(QStringLiteral("Confirm To Save?"));
    Click(black.CmdSaveBlack);
    // The saved photo is named after the ID, here 900909099999.jpg, and is the only file in the
    // folder.
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList{Stranger + QStringLiteral(".jpg")});
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM BlackListed WHERE Id = ? AND PURGE = 'N'"), {Stranger}), 1);
    checkIn(true);

    // The name and company values are given in the listed form, with the other of the two in
    // brackets, and so end in a closing bracket; the ID is given bare. All three must lead to the
    // same record.
    for (auto [letter, value] :
         {std::pair{"N", QStringLiteral("Stranger Danger(Nowhere Ltd)")}, std::pair{"I", Stranger},
          std::pair{"C", QStringLiteral("Nowhere Ltd(Stranger Danger)")}}) {
        SCOPED_TRACE(letter);
        Type(black.TxtBlack_SearchType, QLatin1String(letter));
        FocusTo(black.ComboBlack_Search);
        black.ComboBlack_Search.SetText(value);
        Click(black.CmdBlack_Search);
        EXPECT_EQ(black.ComboBlack_Id.Text(), Stranger);
    }

    Click(black.CmdEditBlack);
    Type(black.ComboBlack_Id, Stranger);
    FocusTo(black.TxtBlack_Name);
    // Setting optYes is what releases the visitor: once it is saved, the last check-in expects no
    // warning.
    black.optYes.SetValue(true);
    Yes(QStringLiteral("Confirm To Update?"));
    Click(black.CmdSaveBlack);
    checkIn(false);
}

} // namespace
} // namespace desk::testing
