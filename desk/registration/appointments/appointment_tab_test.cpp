// The Appointment tab of the registration window: entries with their checks
// and notices, the edit and delete picker, the search, and an appointment
// used by a check-in at the Visitor Registration tab.
#include "desk/registration/appointments/appointment_test_support.h"
#include "desk/registration/appointments/frm_appointment.h"
#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/testing/rows.h"

#include "platform/core/testing/env_var.h"
#include "platform/db/connection.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace desk::testing {
namespace {

using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::PickTime;
using forms::testing::SelectTab;
using forms::testing::Type;
using mail::testing::SmtpSink;

// Drives the Appointment tab inside the registration window and checks the result in the fields,
// in the Appointment table and in a mail sink. The fixture adds two employees, and the window is
// opened by each test after its rows are in place, or rows are changed later to act as another
// desk. A message box has to be announced with boxes->Expect before the click that raises it, in
// the order the boxes appear. The expected texts rest on a fixed Today: Tomorrow reads 06 Mar 2026
// in a notice and 06/03/2026 in a list entry.
const QDate Tomorrow = Today.addDays(1);

// Adds to the window fixture what appointments need: SMS gateways, persons to visit and short ways
// to fill, save and count entries.
class AppointmentTabTest : public RegistrationWindowTest {
protected:
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        UseSmsGateways();
        // The two employees stand in the person list in this order, so FillNew's index 0 is
        // Chandra in ENG and 1 is Dana in STO. Their numbers differ in prefix and form: 0123456789
        // belongs to the 012 gateway, 6019876543 to the 019 one in spite of its leading 6.
        EmployeeRow(QStringLiteral("00101"), QStringLiteral("Chandra Sample"), QStringLiteral("ENG"))
            .Set(QStringLiteral("empEmail"), QStringLiteral("chandra@example.test"))
            .Set(QStringLiteral("empHP"), QStringLiteral("0123456789"))
            .Insert();
        EmployeeRow(QStringLiteral("00102"), QStringLiteral("Dana Example"), QStringLiteral("STO"))
            .Set(QStringLiteral("empEmail"), QStringLiteral("dana@example.test"))
            .Set(QStringLiteral("empHP"), QStringLiteral("6019876543"))
            .Insert();
    }

    registration::AppointmentTab &App() { return window->tabApp; }

    // Opens the window on the Appointment tab.
    registration::AppointmentTab &OpenOnTab()
    {
        Open();
        SelectTab(window->TABSMSENTRY, 1);
        return App();
    }

    // New, and every box of a valid entry filled in, the person picked from the list.
    void FillNew(const QString &name, const QString &company, int employee, int notice)
    {
        // New comes first, since it opens the entry that the lines below fill in.
        Click(App().CmdNewApp);
        App().ComboApp_Name.SetText(name);
        App().TxtApp_company.SetText(company);
        App().TxtApp_Contact.SetText(QStringLiteral("555-0505"));
        App().TxtApp_Purpose.SetText(QStringLiteral("Delivery of parts"));
        // Picking from the list, unlike setting the text, also brings the person's department,
        // e-mail and H/P, which is why those boxes are not filled here.
        App().ComboApp_Person.SetListIndex(employee);
        App().DTPAppDate.SetValue(Tomorrow);
        App().DTPAppTime.SetValue(QTime(10, 30));
        // The notice is the index of the option: 0 None, 1 e-mail, 2 SMS.
        App().optApp_Trigger[size_t(notice)].SetValue(true);
    }

    // Expects the confirmation and nothing else. A test whose save raises a further box, or is
    // answered with No, has to announce its boxes itself.
    void SaveNew()
    {
        boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
        Click(App().CmdSaveApp);
    }

    // Without a condition it counts the whole table, whatever the flag of the rows.
    qint64 Count(const QString &where = QStringLiteral("1 = 1"))
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM Appointment WHERE ") + where).ToLong();
    }

    // Null when the sink cannot start here; the callers then skip their test. The mail settings
    // are pointed at the sink only when there is one.
    std::unique_ptr<SmtpSink> StartSink()
    {
        auto sink = SmtpSink::Start(SmtpSink::Kind::Login);
        if (sink)
            UseMailSink(*sink);
        return sink;
    }

    // A member rather than a line in SetUp, so that it is constructed before SetUp runs and lasts
    // as long as the fixture.
    core::testing::EnvVar key_{"CALVANE_MACHINE_KEY", QFile::encodeName(File(QStringLiteral("machine.key")))};
};

TEST_F(AppointmentTabTest, NoticesByEmailAndSmsArriveAtTheSink)
{
    auto sink = StartSink();
    if (!sink)
        GTEST_SKIP() << SmtpSink::Why().toStdString();
    OpenOnTab();
    // The e-mail option is on offer because StartSink stored the mail settings before the window
    // was opened.
    EXPECT_TRUE(App().optApp_Trigger[1].Enabled());
    EXPECT_EQ(CaptionsThatDoNotFit(*window), QStringList());

    FillNew(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), 0, 1);
    // These three boxes were not filled by FillNew: e-mail and department come with the picked
    // person, and Keyed By with the entry itself.
    EXPECT_EQ(App().TxtApp_Email.Text(), QStringLiteral("chandra@example.test"));
    EXPECT_EQ(App().TxtApp_Dept.Text(), QStringLiteral("ENG"));
    EXPECT_EQ(App().TxtApp_KeyedBy.Text(), QStringLiteral("GUARD"));
    SaveNew();
    // The second entry follows in the same window, which also shows that New can be used again
    // right after a save.
    FillNew(QStringLiteral("Fay Sample"), QStringLiteral("Sample Trading"), 1, 2);
    EXPECT_EQ(App().TxtApp_HP.Text(), QStringLiteral("6019876543"));
    SaveNew();
    EXPECT_EQ(ModeWord(window->AppMode), QStringLiteral("SAVE"));

    const auto messages = sink->Messages();
    // An assertion, because the lines below read both messages by index.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rcptTo, QStringLiteral("chandra@example.test"));
    EXPECT_EQ(messages[0].headers.value(QStringLiteral("to")), QStringLiteral("<chandra@example.test>"));
    EXPECT_EQ(messages[0].headers.value(QStringLiteral("subject")), QStringLiteral("Calvane-Appointment"));
    // The notice writes visitor and company in capitals, while the table keeps them as typed:
    // further down the row is found as 'Evan Demo'.
    EXPECT_EQ(messages[0].body,
              QStringLiteral("You have an appointment with EVAN DEMO from DEMO SUPPLIES on 06 Mar 2026 at 10:30 AM."));
    // An SMS leaves as a mail to the number at its gateway. 6019876543 is taken for a 019 number
    // and keeps its leading 6 in the address.
    EXPECT_EQ(messages[1].rcptTo, QStringLiteral("6019876543@") + Gateway019);
    EXPECT_EQ(messages[1].body, QStringLiteral("You have an appointment with FAY SAMPLE from SAMPLE TRADING on 06 Mar "
                                               "2026 at 10:30 AM."));

    // Stored as date and time values, pending, with the notice's letter.
    EXPECT_EQ(Count(QStringLiteral("Flag = 'F' AND Trigger = 'M' AND KeyedBy = 'GUARD'")), 1);
    // The letters are "M" for an e-mail notice and "H" for an SMS.
    EXPECT_EQ(Count(QStringLiteral("Trigger = 'H' AND HP = '6019876543'")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DATEIN FROM Appointment WHERE Name = 'Evan Demo'")).ToDate(), Tomorrow);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT timein FROM Appointment WHERE Name = 'Evan Demo'")).ToTime(),
              QTime(10, 30));
}

// The appointment is stored whatever becomes of its notice: without mail
// settings nothing is said; with settings but no gateway for the number the
// user is told that no notice went out.
TEST_F(AppointmentTabTest, ANoticeThatCannotGoLeavesTheAppointmentStored)
{
    OpenOnTab();
    // An e-mail notice is chosen although no mail settings were stored. SaveNew expects the
    // confirmation alone, so a word about the missing notice would fail the test.
    FillNew(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), 0, 1);
    SaveNew();
    EXPECT_EQ(Count(QStringLiteral("Name = 'Evan Demo'")), 1);

    // The settings arrive while the window is already open, and the next save has to take them
    // into account.
    MailServerSetupRow(QStringLiteral("127.0.0.1:25"), QStringLiteral("desk"), QStringLiteral("x"),
                       QStringLiteral("Front Desk"), QStringLiteral("desk@calvane.test"))
        .Insert();
    // An empty gateway value counts as not set. The next entry goes to Chandra, whose number
    // 0123456789 needs exactly this gateway.
    EXPECT_TRUE(WriteIniValue(QStringLiteral("MailServerSetting"), registration::SmsGatewayKey(QStringLiteral("012")),
                              QString()));
    FillNew(QStringLiteral("Fay Sample"), QStringLiteral("Sample Trading"), 0, 2);
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    // Comes second, after the confirmation: by then the row is stored, as the count below shows.
    boxes->Expect(Box(QStringLiteral("The appointment is saved, but no notice went out: the SMS gateway for 012 "
                                     "numbers is not set (SmsGateway012 in the settings file)."),
                      forms::VbExclamation));
    Click(App().CmdSaveApp);
    EXPECT_EQ(Count(QStringLiteral("Name = 'Fay Sample' AND HP = '0123456789'")), 1);
    EXPECT_EQ(ModeWord(window->AppMode), QStringLiteral("SAVE"));
}

// One refusal: how to spoil a valid entry, the message this must bring and where the focus must
// end up.
struct SaveCheck {
    const char *name;
    std::function<void(registration::AppointmentTab &)> spoil;
    QString message;
    const char *focus; // the control that gets the focus; null when it stays
};

// Lets the test framework print a failing case by its name instead of the bytes of the struct.
void PrintTo(const SaveCheck &c, std::ostream *os) { *os << c.name; }

class SaveCheckTest : public AppointmentTabTest, public ::testing::WithParamInterface<SaveCheck> {};

// Each case spoils one box of a valid entry, and with it every later step's
// box, so that the step named is the first to fail.
TEST_P(SaveCheckTest, RefusesAtTheFirstFailingStepAndStoresNothing)
{
    const SaveCheck &c = GetParam();
    OpenOnTab();
    // Notice 2 is the starting point, so the H/P cases need to change the H/P box alone, while the
    // e-mail cases switch the option first.
    FillNew(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), 0, 2);
    c.spoil(App());
    // The confirmation is not announced, so the refusal has to come before the user is asked to
    // save.
    boxes->Expect(Box(c.message, forms::VbExclamation));
    Click(App().CmdSaveApp);
    EXPECT_EQ(ModeWord(window->AppMode), QStringLiteral("NEW"));
    EXPECT_EQ(Count(), 0);
    if (c.focus) {
        // Checked first because the next line reads the control's name through this pointer.
        ASSERT_NE(window->ActiveControl(), nullptr);
        EXPECT_EQ(window->ActiveControl()->Name(), QLatin1String(c.focus));
    }
}

// Fills in blanks instead of emptying the box, so that the trimming in Save's checks is tested
// too. Anything that is not a text box is taken for a combo box, so no other kind of control may
// be passed.
void Blank(forms::Control &box)
{
    if (auto *text = dynamic_cast<forms::TextBox *>(&box))
        text->SetText(QStringLiteral("  "));
    else
        static_cast<forms::ComboBox &>(box).SetText(QStringLiteral(" "));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveCheckTest,
    ::testing::Values(SaveCheck{"name",
                                [](auto &a) {
                                    // Name and company are both blank, yet the message must be
                                    // about the name: the check that comes first wins. The next
                                    // cases pair neighbouring steps in the same way.
                                    Blank(a.ComboApp_Name);
                                    Blank(a.TxtApp_company);
                                },
                                QStringLiteral("Name Cannot Be Blank!"), "ComboApp_Name"},
                      SaveCheck{"company",
                                [](auto &a) {
                                    Blank(a.TxtApp_company);
                                    Blank(a.TxtApp_Contact);
                                },
                                QStringLiteral("Company Cannot Be Blank!"), "TxtApp_company"},
                      SaveCheck{"contact",
                                [](auto &a) {
                                    Blank(a.TxtApp_Contact);
                                    Blank(a.TxtApp_Purpose);
                                },
                                QStringLiteral("Contact Number Cannot Be Blank!"), "TxtApp_Contact"},
                      SaveCheck{"purpose",
                                [](auto &a) {
                                    Blank(a.TxtApp_Purpose);
                                    Blank(a.ComboApp_Person);
                                },
                                QStringLiteral("Purpose Of Visit Cannot Be Blank!"), "TxtApp_Purpose"},
                      SaveCheck{"person",
                                [](auto &a) {
                                    Blank(a.ComboApp_Person);
                                    // Clears the options as well, since the test for a chosen
                                    // option is the step right after the person.
                                    for (auto &option : a.optApp_Trigger)
                                        option.SetValue(false);
                                },
                                QStringLiteral("Person to Visit Cannot Be Blank!"), "ComboApp_Person"},
                      SaveCheck{"notice",
                                [](auto &a) {
                                    // No single box is at fault when no option is chosen, so this
                                    // case names no control for the focus.
                                    for (auto &option : a.optApp_Trigger)
                                        option.SetValue(false);
                                },
                                QStringLiteral("Please select a triggering option!"), nullptr},
                      SaveCheck{"hpBlank", [](auto &a) { Blank(a.TxtApp_HP); },
                                QStringLiteral("Please Enter H/P Numer!"), "TxtApp_HP"},
                      SaveCheck{"hpPrefix", [](auto &a) { a.TxtApp_HP.SetText(QStringLiteral("0131234567")); },
                                QStringLiteral("System Only Acccept maxis(012) and celcom(019)!"), "TxtApp_HP"},
                      SaveCheck{"hpNotDigits", [](auto &a) { a.TxtApp_HP.SetText(QStringLiteral("012,555@x")); },
                                QStringLiteral("The H/P box may hold digits only!"), "TxtApp_HP"},
                      SaveCheck{"emailBlank",
                                [](auto &a) {
                                    // The entry starts out with SMS; without this switch the H/P
                                    // box would be checked and the blank e-mail would pass unseen.
                                    a.optApp_Trigger[1].SetValue(true);
                                    Blank(a.TxtApp_Email);
                                },
                                QStringLiteral("Please Enter E-mail Address!"), "TxtApp_Email"},
                      SaveCheck{"emailNotOne",
                                [](auto &a) {
                                    a.optApp_Trigger[1].SetValue(true);
                                    // Two addresses joined by a semicolon: the box is filled but
                                    // must still be refused, since a notice goes to one address.
                                    a.TxtApp_Email.SetText(QStringLiteral("a@x.test;b@y.test"));
                                },
                                QStringLiteral("The Email box must hold one e-mail address!"), "TxtApp_Email"}),
    [](const auto &c) { return std::string(c.param.name); });

TEST_F(AppointmentTabTest, ASecondPendingAppointmentOfTheVisitIsRefused)
{
    // The first row is pending and blocks the same visit; the second has the flag "T" of a used
    // appointment and must not.
    AppointmentRow(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), Tomorrow, QTime(10, 30)).Insert();
    AppointmentRow(QStringLiteral("Used"), QStringLiteral("Acme"), Tomorrow, QTime(10, 30))
        .Set(QStringLiteral("Flag"), QStringLiteral("T"))
        .Insert();
    OpenOnTab();
    // The name is in small letters while the stored one is not, so the match has to ignore case.
    FillNew(QStringLiteral("evan demo"), QStringLiteral("Demo Supplies"), 0, 0);
    // FillNew left the picker at 10:30. It is moved to 10:00 first so that picking 10:30 is a real
    // change.
    App().DTPAppTime.SetValue(QTime(10, 0));
    boxes->Expect(Box(QStringLiteral("Record Already Exist!"), forms::VbExclamation));
    PickTime(App().DTPAppTime, QTime(10, 30));
    // The early warning does not stop the user from pressing Save, so the refusal has to come
    // again, this time after the confirmation.
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box(QStringLiteral("Record Already Exist!"), forms::VbExclamation));
    Click(App().CmdSaveApp);
    EXPECT_EQ(ModeWord(window->AppMode), QStringLiteral("NEW"));
    // A checked-in one does not count.
    App().ComboApp_Name.SetText(QStringLiteral("Used"));
    // Now the entry matches the row with flag "T" in name, company, date and time, and is stored
    // beside it: two rows of that name.
    App().TxtApp_company.SetText(QStringLiteral("Acme"));
    SaveNew();
    EXPECT_EQ(Count(QStringLiteral("Name = 'Used'")), 2);
}

TEST_F(AppointmentTabTest, AnEditAsksWhetherToResendAndSendsOnlyOnYes)
{
    auto sink = StartSink();
    if (!sink)
        GTEST_SKIP() << SmtpSink::Why().toStdString();
    AppointmentRow(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), Tomorrow, QTime(10, 30))
        .Set(QStringLiteral("contact"), QStringLiteral("555-0505"))
        .Set(QStringLiteral("Purpose"), QStringLiteral("Delivery"))
        .Set(QStringLiteral("PersonToVisit"), QStringLiteral("Chandra Sample"))
        .Set(QStringLiteral("EMail"), QStringLiteral("chandra@example.test"))
        .Set(QStringLiteral("Trigger"), QStringLiteral("M"))
        .Set(QStringLiteral("KeyedBy"), QStringLiteral("ADMIN"))
        .Insert();
    OpenOnTab();
    // The same appointment is edited twice, first with No to the resend question and then with
    // Yes, to show that the answer decides about the notice alone.
    for (int answer : {forms::VbNo, forms::VbYes}) {
        Click(App().CmdEditApp);
        ASSERT_EQ(App().ComboApp_edit.ListCount(), 1);
        // A list entry is name, company, date and time, the last three in brackets.
        EXPECT_EQ(App().ComboApp_edit.List(0), QStringLiteral("Evan Demo(Demo Supplies)(06/03/2026)(10:30 AM)"));
        App().ComboApp_edit.SetListIndex(0);
        EXPECT_TRUE(App().optApp_Trigger[1].Value());
        // Name, company, date and time identify the visit, so an edit shows them locked, the date
        // and time as texts instead of pickers.
        EXPECT_FALSE(App().ComboApp_Name.Enabled());
        EXPECT_TRUE(App().txtAppDate.Visible());
        EXPECT_EQ(App().txtAppTime.Text(), QStringLiteral("10:30 AM"));
        // A different purpose in each round, Survey and then Audit, so that the final count proves
        // the second save was written too.
        App().TxtApp_Purpose.SetText(answer == forms::VbYes ? QStringLiteral("Audit") : QStringLiteral("Survey"));
        boxes->Expect(Box(QStringLiteral("Confirm To Update?"), forms::VbQuestion, forms::VbYes));
        boxes->Expect(Box(QStringLiteral(" Resend mail/sms to Chandra Sample? "), forms::VbQuestion, answer));
        Click(App().CmdSaveApp);
        EXPECT_EQ(ModeWord(window->AppMode), QStringLiteral("SAVE"));
    }
    // Keyed By is still ADMIN, the stored name, although new entries in these tests get GUARD: an
    // edit writes back what the row showed.
    EXPECT_EQ(Count(QStringLiteral("Purpose = 'Audit' AND KeyedBy = 'ADMIN' AND Flag = 'F'")), 1);
    // Two saves, one message: the round answered with No sent nothing.
    ASSERT_EQ(sink->Messages().size(), 1u);
    EXPECT_EQ(sink->Messages()[0].rcptTo, QStringLiteral("chandra@example.test"));
}

TEST_F(AppointmentTabTest, EditWithoutAPickFindsNoRecordAndDeleteNoKeepsTheEntry)
{
    AppointmentRow(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), Tomorrow, QTime(10, 30))
        .Set(QStringLiteral("Trigger"), QStringLiteral("N"))
        .Set(QStringLiteral("contact"), QStringLiteral("555-0505"))
        .Set(QStringLiteral("Purpose"), QStringLiteral("Delivery"))
        .Set(QStringLiteral("PersonToVisit"), QStringLiteral("Chandra Sample"))
        .Insert();
    OpenOnTab();
    // An entry filled in and then cancelled must not be stored or get in the way of the edit that
    // follows.
    FillNew(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), 0, 0);
    Click(App().CmdCancelApp);
    Click(App().CmdEditApp);
    // No pick is made. The boxes are then filled by hand so that Save's checks pass and the
    // refusal comes from the missing pick.
    App().ComboApp_edit.SetText(QString());
    App().ComboApp_Name.SetText(QStringLiteral("Evan Demo"));
    App().TxtApp_company.SetText(QStringLiteral("Demo Supplies"));
    App().TxtApp_Contact.SetText(QStringLiteral("1"));
    App().TxtApp_Purpose.SetText(QStringLiteral("x"));
    App().ComboApp_Person.SetText(QStringLiteral("Chandra Sample"));
    boxes->Expect(Box(QStringLiteral("Confirm To Update?"), forms::VbQuestion, forms::VbYes));
    // Name and company match a stored row, but an edit goes by the picked ID and not by the typed
    // text.
    boxes->Expect(Box(QStringLiteral("Record does not Exist."), forms::VbExclamation));
    Click(App().CmdSaveApp);
    Click(App().CmdCancelApp);

    Click(App().CmdDelApp);
    App().ComboApp_edit.SetListIndex(0);
    EXPECT_FALSE(App().TxtApp_Purpose.Enabled());
    // After a No the mode is still DEL and the name box is open again, but the row is still there
    // and still picked.
    boxes->Expect(Box(QStringLiteral("Confirm To Delete?"), forms::VbQuestion, forms::VbNo));
    Click(App().CmdSaveApp);
    EXPECT_EQ(ModeWord(window->AppMode), QStringLiteral("DEL"));
    EXPECT_TRUE(App().ComboApp_Name.Enabled());
    // The second Save needs no new pick: the No left the picked row as it was.
    boxes->Expect(Box(QStringLiteral("Confirm To Delete?"), forms::VbQuestion, forms::VbYes));
    Click(App().CmdSaveApp);
    EXPECT_EQ(Count(), 0);
}

// The picker lists what was pending when it was filled; a pick shows the
// row as it is stored at the pick, and one deleted meanwhile is not found.
TEST_F(AppointmentTabTest, APickReadsTheRowAsStoredAtThePick)
{
    AppointmentRow(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), Tomorrow, QTime(10, 30))
        .Set(QStringLiteral("contact"), QStringLiteral("555-0505"))
        .Set(QStringLiteral("Purpose"), QStringLiteral("Delivery"))
        .Set(QStringLiteral("PersonToVisit"), QStringLiteral("Chandra Sample"))
        .Insert();
    OpenOnTab();
    Click(App().CmdEditApp);
    ASSERT_EQ(App().ComboApp_edit.ListCount(), 1);
    // Changed behind the window's back after the picker was filled, as another desk would do it.
    DbConnection().Execute(QStringLiteral("UPDATE Appointment SET Purpose = 'Audit'"));
    App().ComboApp_edit.SetListIndex(0);
    EXPECT_EQ(App().TxtApp_Purpose.Text(), QStringLiteral("Audit"));
    Click(App().CmdCancelApp);

    Click(App().CmdDelApp);
    ASSERT_EQ(App().ComboApp_edit.ListCount(), 1);
    // The picker still lists the entry, but its row is gone. The pick must say so, clear the
    // picker and show nothing of the old row.
    DbConnection().Execute(QStringLiteral("DELETE FROM Appointment"));
    boxes->Expect(Box(QStringLiteral("Record Does Not Exist!"), forms::VbExclamation));
    App().ComboApp_edit.SetListIndex(0);
    EXPECT_EQ(App().ComboApp_edit.Text(), QString());
    EXPECT_EQ(App().TxtApp_Purpose.Text(), QString());
}

// The picker's entries run longer than its box: the open list holds the
// longest whole.
TEST_F(AppointmentTabTest, ThePickerOpensWideEnoughForItsLongestEntry)
{
    // Thirty times W, a wide letter, and a long company make an entry that cannot fit in the
    // closed box.
    AppointmentRow(QString(30, u'W'), QStringLiteral("Western Wholesale Warehousing Worldwide W"), Tomorrow,
                   QTime(10, 30))
        .Insert();
    AppointmentRow(QStringLiteral("Ada Lim"), QStringLiteral("Zeta"), Tomorrow, QTime(9, 0)).Insert();
    OpenOnTab();
    Click(App().CmdEditApp);
    auto *combo = qobject_cast<QComboBox *>(App().ComboApp_edit.widget());
    ASSERT_EQ(combo->count(), 2);
    // The list has to be open before its viewport is measured.
    combo->showPopup();
    const QAbstractItemView *view = combo->view();
    // Row 1 is the long entry, because Ada Lim comes before it in the list.
    const int longest = view->sizeHintForIndex(combo->model()->index(1, 0)).width();
    // Makes sure the case is a real one: if the entry fitted in the box, the next check would
    // prove nothing about widening.
    EXPECT_GT(longest, combo->width());
    EXPECT_GE(view->viewport()->width(), longest);
    combo->hidePopup();
    EXPECT_EQ(CaptionsThatDoNotFit(*window), QStringList());
}

// A deletion shows the row locked; a check that refuses one of its boxes
// opens that box for the focus instead of failing on a locked one.
TEST_F(AppointmentTabTest, ADeletionRefusedForABlankBoxOpensThatBox)
{
    // The row has no person to visit, so that check is the one to refuse the deletion.
    AppointmentRow(QStringLiteral("Restored"), QStringLiteral("Archive Ltd"), Tomorrow, QTime(9, 0))
        .Set(QStringLiteral("contact"), QStringLiteral("555-0101"))
        .Set(QStringLiteral("Purpose"), QStringLiteral("Audit"))
        .Insert();
    OpenOnTab();
    Click(App().CmdDelApp);
    App().ComboApp_edit.SetListIndex(0);
    ASSERT_FALSE(App().ComboApp_Person.Enabled());
    // The refusal comes before the confirmation, so no question about deleting is announced, and
    // the row is still counted at the end.
    boxes->Expect(Box(QStringLiteral("Person to Visit Cannot Be Blank!"), forms::VbExclamation));
    Click(App().CmdSaveApp);
    EXPECT_TRUE(App().ComboApp_Person.Enabled());
    // Compares the control itself: the focus could not have gone there while the box was locked.
    EXPECT_EQ(window->ActiveControl(), &App().ComboApp_Person);
    EXPECT_EQ(Count(), 1);
}

// Five labels end in a blank; the edit and delete picker has no label.
TEST_F(AppointmentTabTest, TheLabelsOfTheEntry)
{
    OpenOnTab();
    const struct {
        forms::Label &label;
        const char *caption;
    } labels[] = {
        {App().lblAppName, "Name: "},  {App().lblAppCompany, "Company:"},
        {App().lblAppTime, "Time: "},  {App().lblAppEmail, "Email: "},
        {App().lblAppHP, "H/P:"},      {App().lblAppDept, "Department: "},
        {App().lblRemark, "Remark: "}, {App().lblAppPurpose, "Purpose Visit:"},
    };
    for (const auto &l : labels)
        EXPECT_EQ(l.label.Caption(), QLatin1String(l.caption)) << l.label.Name().toStdString();
    // Edit brings up the picker, the moment at which a label for it would be seen.
    Click(App().CmdEditApp);
    // Walks through the controls of the whole window, not just this tab, and looks at the labels
    // among them.
    for (const forms::Control *c : window->Controls()) {
        if (const auto *label = dynamic_cast<const forms::Label *>(c)) {
            EXPECT_NE(label->Caption(), QStringLiteral("Appointment:")) << label->Name().toStdString();
        }
    }
}

// The list never offers an empty name: a choice taken back to none is the
// blank person, refused, and the person's details stay.
TEST_F(AppointmentTabTest, APersonTakenBackToNoneIsRefused)
{
    OpenOnTab();
    Click(App().CmdNewApp);
    // The first choice fills in Chandra's details, which the checks after the second choice must
    // find unchanged.
    App().ComboApp_Person.SetListIndex(0);
    ASSERT_EQ(App().TxtApp_Dept.Text(), QStringLiteral("ENG"));
    boxes->Expect(Box(QStringLiteral("Person To Visit cannot be blank. "), forms::VbExclamation));
    // Index -1 means nothing chosen. The message has to come from the choice itself, as Save is
    // not pressed here.
    App().ComboApp_Person.SetListIndex(-1);
    EXPECT_EQ(App().ComboApp_Person.Text(), QString());
    EXPECT_EQ(App().TxtApp_Dept.Text(), QStringLiteral("ENG"));
    EXPECT_EQ(App().TxtApp_Email.Text(), QStringLiteral("chandra@example.test"));
}

// The stored notice letter picks the option. A row stored without one has
// no notice: it is edited and saved without an H/P number.
TEST_F(AppointmentTabTest, TheStoredNoticeLetterPicksTheOption)
{
    // Three ways of having no notice, which are null, an empty text and "N", give option 0. "M"
    // gives 1, "H" gives 2, and so does a letter the program does not write, "X".
    const struct {
        core::Value trigger;
        size_t option;
    } cases[] = {
        {core::Value(), 0},       {QStringLiteral(""), 0},  {QStringLiteral("N"), 0},
        {QStringLiteral("M"), 1}, {QStringLiteral("H"), 2}, {QStringLiteral("X"), 2},
    };
    // The rows differ in name and letter only. "Visitor 0" to "Visitor 5" sort in the order of the
    // cases, so the list index is also the case index.
    for (size_t i = 0; i < std::size(cases); ++i)
        AppointmentRow(QStringLiteral("Visitor %1").arg(i), QStringLiteral("Demo Supplies"), Tomorrow, QTime(10, 30))
            .Set(QStringLiteral("contact"), QStringLiteral("555-0505"))
            .Set(QStringLiteral("Purpose"), QStringLiteral("Delivery"))
            .Set(QStringLiteral("PersonToVisit"), QStringLiteral("Chandra Sample"))
            .Set(QStringLiteral("Trigger"), cases[i].trigger)
            .Insert();
    OpenOnTab();
    for (size_t i = 0; i < std::size(cases); ++i) {
        Click(App().CmdEditApp);
        ASSERT_EQ(App().ComboApp_edit.ListCount(), int(std::size(cases)));
        App().ComboApp_edit.SetListIndex(int(i));
        // Makes sure the right row was picked before its option is judged.
        ASSERT_EQ(App().ComboApp_Name.Text(), QStringLiteral("Visitor %1").arg(i));
        // Looks at all three buttons, so that a second one left on from the round before would be
        // noticed.
        for (size_t option = 0; option < App().optApp_Trigger.size(); ++option)
            EXPECT_EQ(App().optApp_Trigger[option].Value(), option == cases[i].option)
                << "stored " << cases[i].trigger.ToString().toStdString() << ", option " << option;
        Click(App().CmdCancelApp);
    }

    // Visitor 0 was stored with a null letter and without an H/P number. Taken for an SMS it would
    // be refused for the blank number.
    Click(App().CmdEditApp);
    App().ComboApp_edit.SetListIndex(0);
    App().TxtApp_Purpose.SetText(QStringLiteral("Audit"));
    // With no notice there is nobody to notify, so the question about sending again is not
    // expected.
    boxes->Expect(Box(QStringLiteral("Confirm To Update?"), forms::VbQuestion, forms::VbYes));
    Click(App().CmdSaveApp);
    EXPECT_EQ(ModeWord(window->AppMode), QStringLiteral("SAVE"));
    // Saving turns the missing letter into "N", the letter of the option that was shown.
    EXPECT_EQ(Count(QStringLiteral("Name = 'Visitor 0' AND Purpose = 'Audit' AND Trigger = 'N'")), 1);
}

TEST_F(AppointmentTabTest, SearchByNameAndByCompany)
{
    AppointmentRow(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), Tomorrow, QTime(10, 30))
        .Set(QStringLiteral("Purpose"), QStringLiteral("Delivery"))
        .Insert();
    AppointmentRow(QStringLiteral("Ada Lim"), QStringLiteral("Zeta Corp"), Tomorrow, QTime(9, 0))
        .Set(QStringLiteral("Purpose"), QStringLiteral("Audit"))
        .Insert();
    OpenOnTab();
    // The value may be a whole list entry or just the name or company, and the letter may be typed
    // small. "Evan" alone is only part of a name and finds nothing, hence the empty purpose.
    const struct {
        QString letter, value, purpose;
    } cases[] = {
        {QStringLiteral("n"), QStringLiteral("Evan Demo(Demo Supplies)(06/03/2026)(10:30 AM)"),
         QStringLiteral("Delivery")},
        {QStringLiteral("N"), QStringLiteral("Ada Lim"), QStringLiteral("Audit")},
        {QStringLiteral("c"), QStringLiteral("Zeta Corp(Ada Lim)(06/03/2026)(09:00 AM)"), QStringLiteral("Audit")},
        {QStringLiteral("C"), QStringLiteral("Demo Supplies"), QStringLiteral("Delivery")},
        {QStringLiteral("N"), QStringLiteral("Evan"), QString()},
    };
    for (const auto &c : cases) {
        Type(App().TxtApp_SearchType, c.letter);
        EXPECT_EQ(App().TxtApp_SearchType.Text(), c.letter.toUpper());
        // The list is filled when the focus gets to the box, for the letter typed just before, so
        // the letter has to come first.
        FocusTo(App().ComboApp_Search);
        ASSERT_EQ(App().ComboApp_Search.ListCount(), 2);
        App().ComboApp_Search.SetText(c.value);
        if (c.purpose.isEmpty())
            boxes->Expect(Box(QStringLiteral("Record Does Not Exist."), forms::VbExclamation));
        Click(App().CmdApp_Search);
        // In the last case this also shows that a failed search leaves the fields empty instead of
        // showing the result of the one before.
        EXPECT_EQ(App().TxtApp_Purpose.Text(), c.purpose) << c.value.toStdString();
        // A search is for looking: its result stays locked, and the recordset is closed again.
        EXPECT_FALSE(App().TxtApp_Purpose.Enabled());
        EXPECT_FALSE(App().rsApp.IsOpen());
        EXPECT_EQ(App().TxtApp_SearchType.Text(), QString());
        // Already past the search button, so that the next click into the
        // letter box is not taken to New.
        EXPECT_EQ(window->ActiveControl(), &App().CmdNewApp);
    }
    // Letters other than N and C cannot be typed.
    Type(App().TxtApp_SearchType, QStringLiteral("I"));
    EXPECT_EQ(App().TxtApp_SearchType.Text(), QString());
}

// A name or company with an apostrophe, which the check-in takes, is booked
// and found like any other.
TEST_F(AppointmentTabTest, AnApostropheIsTakenAsTheCheckInTakesIt)
{
    OpenOnTab();
    FillNew(QStringLiteral("Ann O'Brien"), QStringLiteral("D'Arcy & Sons"), 0, 0);
    // Walks the focus through the boxes so that their own checks run. The company box looks the
    // name up when it gets the focus, and no message is expected.
    for (forms::Control *box :
         std::initializer_list<forms::Control *>{&App().ComboApp_Name, &App().TxtApp_company, &App().TxtApp_Contact})
        FocusTo(*box);
    EXPECT_EQ(window->ActiveControl(), &App().TxtApp_Contact);
    SaveNew();
    // The doubled apostrophes are how SQL writes one inside a text; the stored values hold one
    // each.
    EXPECT_EQ(Count(QStringLiteral("Name = 'Ann O''Brien' AND Company = 'D''Arcy & Sons'")), 1);

    Type(App().TxtApp_SearchType, QStringLiteral("N"));
    FocusTo(App().ComboApp_Search);
    // Takes the entry just as the list offers it, so the apostrophe also has to survive the way
    // from the list to the search.
    App().ComboApp_Search.SetText(App().ComboApp_Search.List(0));
    Click(App().CmdApp_Search);
    EXPECT_EQ(App().ComboApp_Name.Text(), QStringLiteral("Ann O'Brien"));
    EXPECT_EQ(App().TxtApp_company.Text(), QStringLiteral("D'Arcy & Sons"));
}

TEST_F(AppointmentTabTest, AnAppointmentUsedAtCheckInLeavesTheLists)
{
    AppointmentRow(QStringLiteral("Evan Demo"), QStringLiteral("Demo Supplies"), Today, QTime(10, 30))
        .Set(QStringLiteral("contact"), QStringLiteral("555-0505"))
        .Set(QStringLiteral("PersonToVisit"), QStringLiteral("Chandra Sample"))
        .Insert();
    OpenOnTab();
    // The appointment is offered before the check-in, so the empty lists at the end are due to its
    // use.
    Click(App().CmdEditApp);
    EXPECT_EQ(App().ComboApp_edit.ListCount(), 1);
    Click(App().CmdCancelApp);

    SelectTab(window->TABSMSENTRY, 0);
    StartCheckIn(Card);
    // Set up before the click on CmdDisplay, because it acts inside the window which that click
    // opens: it picks the one appointment and leaves.
    windows->On<FrmAppointment>([](FrmAppointment &w) {
        ASSERT_EQ(w.ComboApp.ListCount(), 1);
        w.ComboApp.SetListIndex(0);
        Click(w.cmdExit);
    });
    Click(Reg().CmdDisplay);
    FillVisit(QStringLiteral("V01"));
    // The visit repeats the name and company of the appointment picked above.
    Reg().TxtReg_Name.SetText(QStringLiteral("Evan Demo"));
    Reg().TxtReg_Company.SetText(QStringLiteral("Demo Supplies"));
    Reg().TxtReg_Purpose.SetText(QStringLiteral("Delivery"));
    SaveConfirmed();
    // Stops here if the check-in did not mark the appointment as used, since the empty lists below
    // would then mean nothing.
    ASSERT_EQ(Count(QStringLiteral("Flag = 'T'")), 1);

    SelectTab(window->TABSMSENTRY, 1);
    // Edit is pressed anew because the picker is filled at that moment.
    Click(App().CmdEditApp);
    EXPECT_EQ(App().ComboApp_edit.ListCount(), 0);
    Click(App().CmdCancelApp);
    Type(App().TxtApp_SearchType, QStringLiteral("N"));
    FocusTo(App().ComboApp_Search);
    EXPECT_EQ(App().ComboApp_Search.ListCount(), 0);
    // Browsing takes its rows from the pending appointments too, so it must be as empty as the
    // picker and the search list.
    App().AppOptionOn.SetValue(true);
    EXPECT_EQ(App().rsApp.RecordCount(), 0);
}

} // namespace
} // namespace desk::testing
