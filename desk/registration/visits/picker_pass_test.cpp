// Today's appointment picker and the security pass.

#include "desk/registration/appointments/frm_appointment.h"
#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"
#include "platform/report/preview.h"

#include <QFile>

namespace desk::testing {
namespace {

using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::ExpectedDialog;

// Checks two windows opened from the registration tab: the appointment picker, whose choice is
// copied into a check-in, and the security pass preview for a visit on site. Both are shown by a
// click, and a handler registered with windows beforehand plays the user while the window is up,
// so the checks on the tab come after the click returns. The picker tests share one appointment
// for today, one for tomorrow and a check-in already started. The pass tests set up their own
// visit and then open the window.
class PickerTest : public RegistrationWindowTest {
protected:
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        // The purpose is left empty on purpose, to see what the pick makes of it. The other fields
        // are the ones expected to reach the tab.
        AppointmentRow(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), Today, QTime(10, 30))
            .Set(QStringLiteral("contact"), QStringLiteral("555-0505"))
            .Set(QStringLiteral("Purpose"), QString())
            .Set(QStringLiteral("PersonToVisit"), QStringLiteral("Reception"))
            .Insert();
        // Tomorrow's row must stay out of the list, which is why the picker is expected to hold
        // one entry.
        AppointmentRow(QStringLiteral("Tomorrow"), QStringLiteral("Later Ltd"), Today.addDays(1), QTime(9, 0)).Insert();
        Open();
        // The picker refuses to open without an identity number, so a check-in is started for
        // every test here.
        StartCheckIn(Card);
    }
    qint32 EvanId()
    {
        return qint32(Scalar(QStringLiteral("SELECT ID FROM Appointment WHERE Name = 'Evan Demo'")).ToLong());
    }
};

TEST_F(PickerTest, APickedAppointmentFillsTheCheckInWhichMarksItAttended)
{
    windows->On<FrmAppointment>([](FrmAppointment &w) {
        EXPECT_EQ(CaptionsThatDoNotFit(w), QStringList());
        EXPECT_EQ(w.Caption(), QStringLiteral("Appointment List"));
        // OK is disabled until an entry is chosen. SetListIndex below makes the choice, and only
        // then is the button clicked.
        EXPECT_FALSE(w.cmdExit.Enabled());
        ASSERT_EQ(w.ComboApp.ListCount(), 1);
        EXPECT_EQ(w.ComboApp.List(0), QStringLiteral("Evan Demo(Demo Supplies)(10:30 AM)"));
        w.ComboApp.SetListIndex(0);
        EXPECT_EQ(w.Txt_company.Text(), QStringLiteral("Demo Supplies"));
        EXPECT_EQ(w.txt_timein.Text(), QStringLiteral("10:30 AM"));
        EXPECT_EQ(w.txt_PersonVisit.Text(), QStringLiteral("Reception"));
        Click(w.cmdExit);
    });
    Click(Reg().CmdDisplay);
    EXPECT_EQ(window->AppointmentId, EvanId());
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("Evan Demo"));
    EXPECT_EQ(Reg().TxtReg_Company.Text(), QStringLiteral("Demo Supplies"));
    EXPECT_EQ(Reg().TxtReg_Contact.Text(), QStringLiteral("555-0505"));
    EXPECT_EQ(Reg().txtPerson.Text(), QStringLiteral("Reception"));
    // An empty purpose is stored as a blank.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Purpose FROM Appointment WHERE ID = ?"), {EvanId()}).ToString(), " ");

    Reg().TxtReg_Purpose.SetText(QStringLiteral("Delivery"));
    FillVisit(QStringLiteral("V01"));
    // Set again after FillVisit, so that the saved visit carries the appointment's name and
    // company whatever FillVisit put there.
    Reg().TxtReg_Name.SetText(QStringLiteral("Evan Demo"));
    Reg().TxtReg_Company.SetText(QStringLiteral("Demo Supplies"));
    SaveConfirmed();
    // The mark is looked for after the save, since it is the check-in that makes the appointment
    // attended.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Flag FROM Appointment WHERE ID = ?"), {EvanId()}).ToString(), "T");
}

// OK takes the visit to the department of the person visited when that is
// a department code of the desk (as stored, whatever the case typed); any
// other text leaves the department the lookup put in.
TEST_F(PickerTest, APickedAppointmentBringsItsDepartmentWhenTheDeskKnowsIt)
{
    const struct {
        // A core::Value rather than a string, so that the last case can store a database null as
        // well as the empty text before it.
        core::Value department;
        QString shown;
    } cases[] = {
        {QStringLiteral("eng"), QStringLiteral("ENG")},
        {QStringLiteral(" ADM "), QStringLiteral("ADM")},
        {QStringLiteral("Engineering Office"), QStringLiteral("STO")},
        {QStringLiteral(""), QStringLiteral("STO")},
        {core::Value(), QStringLiteral("STO")},
    };
    // Registered once, this handler answers the picker in every round of the loop.
    windows->On<FrmAppointment>([](FrmAppointment &w) {
        w.ComboApp.SetListIndex(0);
        Click(w.cmdExit);
    });
    for (const auto &c : cases) {
        // This changes both appointments, but only today's is listed, so index 0 is still Evan
        // Demo.
        DbConnection().Execute(QStringLiteral("UPDATE Appointment SET Department = ?"), {c.department});
        // Put back for each case. Otherwise \"Engineering Office\", which should change nothing,
        // would show the ADM left by the case before it.
        Reg().ComboReg_Dept.SetText(QStringLiteral("STO"));
        Click(Reg().CmdDisplay);
        EXPECT_EQ(Reg().ComboReg_Dept.Text(), c.shown) << c.department.ToString().toStdString();
    }
}

TEST_F(PickerTest, CancelOrTheCloseBoxLeavesTheTabAsItWas)
{
    Reg().TxtReg_Name.SetText(QStringLiteral("Typed Name"));
    windows->On<FrmAppointment>([](FrmAppointment &w) {
        // An entry is chosen first, to show that a choice alone does not reach the tab.
        w.ComboApp.SetListIndex(0);
        Click(w.cmdCancel);
    });
    Click(Reg().CmdDisplay);
    // Returning without a click on either button stands for the close box, which must count as a
    // cancel even with an entry chosen.
    windows->On<FrmAppointment>([](FrmAppointment &w) { w.ComboApp.SetListIndex(0); }); // closed by its box
    Click(Reg().CmdDisplay);
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("Typed Name"));
    // 0 means that no appointment is tied to the check-in.
    EXPECT_EQ(window->AppointmentId, 0);
}

TEST_F(PickerTest, ThePickerNeedsAnIdentityNumberFirst)
{
    // SetUp started a check-in with a number, so it is emptied here to bring on the refusal.
    Reg().ComboReg_Id.SetText(QString());
    boxes->Expect(Box(QStringLiteral("Please enter Identification Number before viewing today's appointment history!"),
                      forms::VbExclamation));
    Click(Reg().CmdDisplay);
    EXPECT_TRUE(windows->Shown().isEmpty());
}

// Kept apart from PickerTest because these tests need their rows stored before they open the
// window, and no check-in under way.
class PassTest : public RegistrationWindowTest {};

TEST_F(PassTest, TheSavedVisitsPassIsPreviewedAndSavedAsPdf)
{
    WriteCompanyName(QStringLiteral("Orchid Labs"));
    OnSite(Card, QStringLiteral("Tan Ah Kow"), QStringLiteral("V01"));
    Open();
    Click(Reg().CmdEditReg);
    forms::testing::Type(Reg().ComboReg_Id, Card);
    // Leaving the number box brings up the stored visit, which the pass is then made from.
    forms::testing::FocusTo(Reg().TxtReg_Name);
    const QString pdf = File(QStringLiteral("pass.pdf"));
    QStringList texts;
    windows->On<report::Preview>([&](report::Preview &preview) {
        EXPECT_EQ(preview.Caption(), QStringLiteral("Security Pass"));
        const report::Page &page = preview.layout().pages.at(0);
        // The order of these names is the order of the texts compared below. A name with no item
        // on the page adds nothing, so a missing field shows as a shorter list.
        for (const char *name : {"lblreporttitle", "lblSubTitle", "txtid", "TxtBadge", "txtname", "txtcompany",
                                 "txtPurpose", "TxtPersonvisit", "lblTimeOut", "lblNote1"})
            for (const report::Item *item : page.Named(QLatin1String(name)))
                texts << item->text;
        // Supplies the path in place of asking the user, so it must be set before the export is
        // clicked.
        preview.ChoosePdfPath = [&] { return pdf; };
        Click(preview.cmdExport);
    });
    Click(Reg().cmdSecurityPass);
    EXPECT_EQ(texts, (QStringList{"Orchid Labs", "SECURITY PASS", Card, "V01", "Tan Ah Kow", "Acme Works", "Meeting",
                                  "Host", "TIME OUT",
                                  "THIS PASS IS TO BE RETURNED TO THE GUARDHOUSE BEFORE LEAVING THE FACTORY. THANK "
                                  "YOU."}));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file begins with these four characters, so this tells a real export from an empty or
    // foreign file.
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

TEST_F(PassTest, ANumberWithoutAVisitOnSiteHasNoPass)
{
    Open();
    Reg().ComboReg_Id.SetText(Card);
    // The number was set without a lookup, so the button is enabled by hand to reach the handler's
    // own check.
    Reg().cmdSecurityPass.SetEnabled(true);
    boxes->Expect(Box(QStringLiteral("This visitor has no visit on site: there is no security pass to print."),
                      forms::VbExclamation));
    Click(Reg().cmdSecurityPass);
    // The refusal must come before any preview is shown.
    EXPECT_TRUE(windows->Shown().isEmpty());
}

} // namespace
} // namespace desk::testing
