/*
 * Prepares the desk for each registration window test and offers the steps tests share. SetUp
 * stores the rows and replaces clock, camera and foreign windows, but does not open the
 * registration window. A test adds its own rows, calls Open, and only then uses the helpers that
 * reach the tab through Reg. TearDown undoes the process-wide settings so that the next test
 * starts afresh.
 */
#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "desk/common/window_catalog.h"
#include "desk/testing/fake_windows.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"

namespace desk::testing {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

void RegistrationWindowTest::SetUp()
{
    DeskTest::SetUp();
    // Stands still at 14:30:15 on the fixture's Today, so dates and times stored by a test can be
    // predicted.
    clock = std::make_unique<core::testing::FixedClock>(QDateTime(Today, QTime(14, 30, 15)));
    qputenv("CALVANE_CAPTURE_DEVICES", "simulated");
    UseImagesFolder();
    // The default picture, blue, tells itself from a photo.
    MakeJpeg(File(QStringLiteral("Pelmo.jpg")), Qt::blue);
    PasswordsRow(QStringLiteral("GUARD"), 2, QStringLiteral("x")).Insert();
    // Names the user whose row was just inserted, so the session and the password table agree.
    CurrentSession().CurrentUserId = QStringLiteral("GUARD");
    for (const char *badge : {"V01", "V02", "V03"})
        BadgeRow(QLatin1String(badge), QStringLiteral("Visitor")).Insert();
    for (const char *code : {"ADM", "ENG"})
        DepartmentRow(QLatin1String(code)).Insert();
    VisitorCategoryRow(QStringLiteral("VISITOR")).Insert();
    VisitorCategoryRow(QStringLiteral("CONTRACT"), true).Insert();
    RegisterFakeWindows();
    windows = std::make_unique<forms::testing::ScriptedWindows>();
}

// The window goes first, while the fakes, the clock and the base fixture it may use still exist;
// the base fixture goes last.
void RegistrationWindowTest::TearDown()
{
    window.reset();
    windows.reset();
    ClearWindowCatalog();
    // A static flag outlives the test that set it.
    FakeIcPhoto::failsToShow = false;
    qunsetenv("CALVANE_CAPTURE_DEVICES");
    clock.reset();
    DeskTest::TearDown();
}

// Must run before Reg is used, which dereferences this window.
FrmRegistration &RegistrationWindowTest::Open()
{
    window = std::make_unique<FrmRegistration>();
    window->Show();
    // Qt gives keyboard focus only within the active window, and many steps here depend on focus.
    window->activateWindow();
    return *window;
}

void RegistrationWindowTest::StartCheckIn(const QString &id)
{
    Click(Reg().CmdNewReg);
    Type(Reg().ComboReg_Id, id);
    FocusTo(Reg().TxtReg_Name);
}

// Leaves the identity box alone; StartCheckIn fills that one.
void RegistrationWindowTest::FillVisit(const QString &badge, const QString &category)
{
    Reg().TxtReg_Name.SetText(QStringLiteral("Tan Ah Kow"));
    Reg().TxtReg_Company.SetText(QStringLiteral("Acme Works"));
    Reg().TxtReg_Contact.SetText(QStringLiteral("555-0101"));
    Reg().TxtReg_Purpose.SetText(QStringLiteral("Meeting"));
    Reg().ComboReg_Cat.SetText(category);
    Reg().ComboReg_Dept.SetText(QStringLiteral("ADM"));
    Reg().ComboReg_Badge.SetText(badge);
}

void RegistrationWindowTest::SaveConfirmed(const QString &question)
{
    // Announced before the click, because the question comes up while the click is being handled.
    boxes->Expect(Box(question, forms::VbQuestion, forms::VbYes));
    Click(Reg().CmdSaveReg);
}

// Needs no open window, so it can run before Open. The visitor's master row and a visit from 9:00
// today are stored, five and a half hours before the fixed clock.
void RegistrationWindowTest::OnSite(const QString &id, const QString &name, const QString &badge)
{
    MasterRow(id, name)
        .Set(QStringLiteral("Company"), QStringLiteral("Acme Works"))
        .Set("contact", "555-0202")
        .Insert();
    RegistrationRow(id, badge, Today, QTime(9, 0)).Insert();
}

// Gives the path only; the file need not exist.
QString RegistrationWindowTest::Photo(const QString &id) const { return PhotoFilePath(ImagesFolder(), id); }

core::Value RegistrationWindowTest::Scalar(const QString &sql, const db::Params &params)
{
    return DbConnection().ExecuteScalar(sql, params);
}

} // namespace desk::testing
