// A morning of appointments on the demonstration rows: one with an e-mail
// notice and one with an SMS notice, both arriving at a throw-away SMTP
// sink; one edited with its notice sent again; both found by name and by
// company; a visitor checked in against one at the Visitor Registration tab,
// after which it leaves the tab's lists.

#include "desk/registration/appointments/appointment_test_support.h"
#include "desk/registration/appointments/frm_appointment.h"
#include "desk/registration/frm_registration.h"

#include "desk/base/session.h"
#include "desk/testing/demo_day.h"
#include "desk/testing/fake_windows.h"
#include "platform/core/clock.h"
#include "platform/core/testing/env_var.h"
#include "platform/db/connection.h"
#include "platform/forms/testing.h"

#include <QFile>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::SelectTab;
using forms::testing::Type;
using mail::testing::SmtpSink;

// The dates in the expected texts follow from this one: 05/03/2026 in the list entries and 05 Mar
// 2026 in the notices.
const QDate Today(2026, 3, 5);

class AppointmentDemoTest : public DemoDayTest {
protected:
    void SetUp() override
    {
        // DeskTest's set-up is called directly, past DemoDayTest, because the demo day is started
        // on the next line with this test's own date and time.
        DeskTest::SetUp();
        StartDemoDay(Today, QTime(8, 5));
        UseSmsGateways();
        sink_ = SmtpSink::Start(SmtpSink::Kind::Login);
        // A sink that cannot start skips the test rather than failing it. TearDown still runs
        // then, with window_ null, and resetting a null pointer does nothing.
        if (!sink_)
            GTEST_SKIP() << SmtpSink::Why().toStdString();
        UseMailSink(*sink_);
        RegisterFakeWindows();
        window_ = std::make_unique<FrmRegistration>();
        window_->Show();
        window_->activateWindow();
    }
    void TearDown() override
    {
        // The window goes first, while everything the base fixture set up for it still stands.
        window_.reset();
        DemoDayTest::TearDown();
    }

    registration::AppointmentTab &App() { return window_->tabApp; }

    // Saves one new appointment at 11:00 with the date left as the tab set it. No e-mail address
    // or mobile number is typed: choosing the person fills both boxes through
    // ComboApp_Person_Click. notice is the index of the trigger option, 1 for e-mail and 2 for
    // SMS.
    void AddAppointment(const QString &name, const QString &company, const QString &person, int notice)
    {
        Click(App().CmdNewApp);
        App().ComboApp_Name.SetText(name);
        App().TxtApp_company.SetText(company);
        App().TxtApp_Contact.SetText(QStringLiteral("555-0606"));
        App().TxtApp_Purpose.SetText(QStringLiteral("Meeting"));
        App().ComboApp_Person.SetListIndex(PersonIndex(person));
        App().DTPAppTime.SetValue(QTime(11, 0));
        App().optApp_Trigger[size_t(notice)].SetValue(true);
        // The answer has to be queued before the click, since the question comes up inside it.
        boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
        Click(App().CmdSaveApp);
    }

    // A person not in the list marks the test as failed under that name; the -1 only lets the
    // helper return.
    int PersonIndex(const QString &person)
    {
        for (int i = 0; i < App().ComboApp_Person.ListCount(); ++i)
            if (App().ComboApp_Person.List(i) == person)
                return i;
        ADD_FAILURE() << person.toStdString();
        return -1;
    }

    // Unlike PersonIndex, a missing entry is an ordinary answer here, because the test also checks
    // that an entry has gone.
    static int IndexOf(forms::ComboBox &list, const QString &text)
    {
        for (int i = 0; i < list.ListCount(); ++i)
            if (list.List(i) == text)
                return i;
        return -1;
    }

    // The purpose the search shows for the letter and value; empty when none.
    QString Found(const QString &letter, const QString &value)
    {
        Type(App().TxtApp_SearchType, letter);
        FocusTo(App().ComboApp_Search);
        App().ComboApp_Search.SetText(value);
        Click(App().CmdApp_Search);
        // Name and company are joined by a slash, so a search that leaves both boxes blank gives
        // "/" and not an empty string.
        return App().ComboApp_Name.Text() + u'/' + App().TxtApp_company.Text();
    }

    core::Value Scalar(const QString &sql) { return DbConnection().ExecuteScalar(sql); }

    // Being a member, the variable is set while the fixture is constructed, before SetUp stores
    // any mail settings.
    core::testing::EnvVar key_{"CALVANE_MACHINE_KEY", QFile::encodeName(File(QStringLiteral("machine.key")))};
    std::unique_ptr<SmtpSink> sink_;
    forms::testing::ScriptedWindows windows_;
    std::unique_ptr<FrmRegistration> window_;
};

TEST_F(AppointmentDemoTest, NoticesEditSearchAndCheckIn)
{
    // Tab 1 holds the appointments and tab 0 the visitor registration.
    SelectTab(window_->TABSMSENTRY, 1);
    AddAppointment(QStringLiteral("Gita Sample"), QStringLiteral("Sample Foods"), QStringLiteral("Chandra Sample"), 1);
    AddAppointment(QStringLiteral("Hana Demo"), QStringLiteral("Demo Freight"), QStringLiteral("Dana Example"), 2);
    // An entry's text is name, company, day/month/year and time, each of the last three in
    // brackets. It must match exactly, as IndexOf compares whole strings.
    const QString gita = QStringLiteral("Gita Sample(Sample Foods)(05/03/2026)(11:00 AM)");

    Click(App().CmdEditApp);
    App().ComboApp_edit.SetListIndex(IndexOf(App().ComboApp_edit, gita));
    App().TxtApp_Purpose.SetText(QStringLiteral("Tasting"));
    // The two questions are queued in the order they appear. The Yes to the second one causes the
    // third message counted below.
    boxes->Expect(Box(QStringLiteral("Confirm To Update?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box(QStringLiteral(" Resend mail/sms to Chandra Sample? "), forms::VbQuestion, forms::VbYes));
    Click(App().CmdSaveApp);

    const auto messages = sink_->Messages();
    // One message for each of the two saves and one for the resend, in that order, so the first
    // and the last go to the same person.
    ASSERT_EQ(messages.size(), 3u);
    const QString body = QStringLiteral("You have an appointment with %1 on 05 Mar 2026 at 11:00 AM.");
    EXPECT_EQ(messages[0].rcptTo, QStringLiteral("chandra@example.test"));
    EXPECT_EQ(messages[0].body, body.arg(QStringLiteral("GITA SAMPLE from SAMPLE FOODS")));
    // Characters 2 to 4 of 60195550102 are 019, which selects that operator's gateway.
    EXPECT_EQ(messages[1].rcptTo, QStringLiteral("60195550102@") + Gateway019);
    EXPECT_EQ(messages[1].body, body.arg(QStringLiteral("HANA DEMO from DEMO FREIGHT")));
    EXPECT_EQ(messages[2].rcptTo, QStringLiteral("chandra@example.test"));
    for (const auto &m : messages) {
        EXPECT_EQ(m.headers.value(QStringLiteral("subject")), QStringLiteral("Calvane-Appointment"));
        EXPECT_EQ(m.headers.value(QStringLiteral("from")), QStringLiteral("\"Front Desk\" <desk@calvane.test>"));
    }

    // The name search is given the whole entry text. The purpose it shows is the edited one, so
    // the update was stored and not just displayed.
    EXPECT_EQ(Found(QStringLiteral("N"), gita), QStringLiteral("Gita Sample/Sample Foods"));
    EXPECT_EQ(App().TxtApp_Purpose.Text(), QStringLiteral("Tasting"));
    // The company search is given the bare company name.
    EXPECT_EQ(Found(QStringLiteral("C"), QStringLiteral("Demo Freight")), QStringLiteral("Hana Demo/Demo Freight"));

    // Gita arrives: checked in at tab 0 against her appointment.
    SelectTab(window_->TABSMSENTRY, 0);
    registration::RegistrationTab &reg = window_->tabReg;
    Click(reg.CmdNewReg);
    Type(reg.ComboReg_Id, QStringLiteral("870707075007"));
    FocusTo(reg.TxtReg_Name);
    // The script is registered before CmdDisplay is clicked because the window opens during that
    // click. Its entries carry no date, only name, company and time.
    windows_.On<FrmAppointment>([](FrmAppointment &w) {
        const int gitaAt = IndexOf(w.ComboApp, QStringLiteral("Gita Sample(Sample Foods)(11:00 AM)"));
        // Inside a lambda a failed ASSERT leaves only the lambda, so the checks after the click
        // still run.
        ASSERT_GE(gitaAt, 0);
        w.ComboApp.SetListIndex(gitaAt);
        Click(w.cmdExit);
    });
    Click(reg.CmdDisplay);
    EXPECT_EQ(reg.TxtReg_Name.Text(), QStringLiteral("Gita Sample"));
    reg.TxtReg_Purpose.SetText(QStringLiteral("Tasting"));
    reg.ComboReg_Cat.SetText(QStringLiteral("VISITOR"));
    reg.ComboReg_Dept.SetText(QStringLiteral("ENG"));
    reg.ComboReg_Badge.SetText(QStringLiteral("V003"));
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    Click(reg.CmdSaveReg);
    // Checking in sets the appointment's flag to T; the edit picker below no longer offers her
    // entry, while Hana's is still there.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Flag FROM Appointment WHERE Name = 'Gita Sample'")).ToString(),
              QStringLiteral("T"));

    SelectTab(window_->TABSMSENTRY, 1);
    Click(App().CmdEditApp);
    EXPECT_EQ(IndexOf(App().ComboApp_edit, gita), -1);
    EXPECT_GE(IndexOf(App().ComboApp_edit, QStringLiteral("Hana Demo(Demo Freight)(05/03/2026)(11:00 AM)")), 0);
    // The edit is cancelled first, since the tab refuses a search while an entry is under way.
    Click(App().CmdCancelApp);
    boxes->Expect(Box(QStringLiteral("Record Does Not Exist."), forms::VbExclamation));
    EXPECT_EQ(Found(QStringLiteral("N"), QStringLiteral("Gita Sample")), QStringLiteral("/"));
}

} // namespace
} // namespace desk::testing
