// A day at the desk on the demonstration rows, through the real card reader
// library over the simulated reader and the simulated camera: a visitor
// read from the card is checked in with a photo, given a pass, corrected,
// found, checked out, and pre-filled at the next visit; the expected, the
// barred, the one still on site and the contractor without a valid training
// each get what the desk has for them.

#include "desk/registration/appointments/frm_appointment.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/registration_windows.h"

#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "desk/common/settings_file.h"
#include "desk/common/window_catalog.h"
#include "desk/testing/demo_day.h"
#include "desk/testing/fake_windows.h"
#include "platform/core/clock.h"
#include "platform/db/connection.h"
#include "platform/forms/testing.h"
#include "platform/readeraccess/qrtapi_test_support.h"
#include "platform/report/preview.h"

#include <QDir>
#include <QFile>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

// The appointment, the visits on site and the training of the demonstration rows are judged
// against this day.
const QDate Today(2026, 3, 5);
// The number on the simulated card. It is also typed by hand later on, to find the same visitor
// without the reader.
const QString CardNumber = QStringLiteral("800513990001");

class DemoVisitTest : public DemoDayTest {
protected:
    void SetUp() override
    {
        // Begins at DeskTest and starts the demonstration day itself, to choose its own date and
        // time.
        DeskTest::SetUp();
        StartDemoDay(Today, QTime(9, 41, 7));
        WriteCompanyName(QStringLiteral("Demo Site"));
        // A fatal failure inside the call would otherwise only end that call; this ends SetUp as
        // well. TearDown still runs then, and resetting the empty pointers does no harm.
        ASSERT_NO_FATAL_FAILURE(ProvisionCardLibrary(QStringLiteral(KRD45_DEMO_PROVISIONING)));
        // Puts the simulated reader on port 15. It has to be in place before the window is made,
        // as the window is to find a reader there.
        reader_ = std::make_unique<qrt::test::ScopedConfig>(
            "[port.15]\nbackend = simulated\nprofile = " + qrt::test::DemoProfilePath() + "\n");
        RegisterRegistrationWindows();
        RegisterFakeWindows();
        // The window is made by its name, so the registrations above must come first.
        window_ = MakeWindowAs<FrmRegistration>(QStringLiteral("FrmRegistration"));
        window_->Show();
        // Lets the card photo window open and does nothing in it.
        windows_.On<FakeIcPhoto>([](FakeIcPhoto &) {});
    }
    void TearDown() override
    {
        // The window goes first, while the reader's configuration and the database are still there
        // for it.
        window_.reset();
        reader_.reset();
        DemoDayTest::TearDown();
    }

    registration::RegistrationTab &Reg() { return window_->tabReg; }
    core::Value Scalar(const QString &sql, const db::Params &params = {})
    {
        return DbConnection().ExecuteScalar(sql, params);
    }
    // Sets neither number nor name: those have to come from the card.
    void Fill(const QString &category, const QString &badge)
    {
        Reg().TxtReg_Company.SetText(QStringLiteral("Contoh Sdn Bhd"));
        Reg().TxtReg_Contact.SetText(QStringLiteral("555-0606"));
        Reg().TxtReg_Purpose.SetText(QStringLiteral("Site survey"));
        Reg().ComboReg_Cat.SetText(category);
        Reg().ComboReg_Dept.SetText(QStringLiteral("ENG"));
        Reg().ComboReg_Badge.SetText(badge);
    }
    void Save(const QString &question)
    {
        // Queued before the click, because the question comes up while the click is being handled.
        boxes->Expect(Box(question, forms::VbQuestion, forms::VbYes));
        Click(Reg().CmdSaveReg);
    }
    void SearchBy(const QString &letter, const QString &value)
    {
        Type(Reg().TxtReg_SearchType, letter);
        FocusTo(Reg().ComboReg_Search);
        Reg().ComboReg_Search.SetText(value);
        Click(Reg().CmdReg_Search);
        EXPECT_EQ(Reg().ComboReg_Id.Text(), CardNumber) << letter.toStdString();
    }

    // Declared before the window, so it is destroyed after it even if TearDown did not get to
    // reset them.
    std::unique_ptr<qrt::test::ScopedConfig> reader_;
    forms::testing::ScriptedWindows windows_;
    std::unique_ptr<FrmRegistration> window_;
};

TEST_F(DemoVisitTest, AVisitorReadFromTheCardGoesInAndOutAndComesBack)
{
    // Without the reader's button the rest of the test has nothing to work on, so it stops here.
    ASSERT_TRUE(Reg().cmdDeviceReader.Visible());
    Click(Reg().CmdNewReg);
    Click(Reg().cmdDeviceReader);
    EXPECT_EQ(Reg().ComboReg_Id.Text(), CardNumber);
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("NURUL DEMO BINTI CONTOH"));
    // Leaving the number box runs the lookup. It has to be over before Fill sets the fields.
    FocusTo(Reg().TxtReg_Company);
    Fill(QStringLiteral("VISITOR"), QStringLiteral("V003"));
    Save(QStringLiteral("Confirm To Save?"));
    const QString photo = PhotoFilePath(ImagesFolder(), CardNumber);
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList{CardNumber + ".jpg"});

    // The pass of the visit just saved, as a PDF.
    const QString pdf = File(QStringLiteral("pass.pdf"));
    // Answers the choice of a file, so no dialog opens, and exports at once. The script must be
    // set before the pass button is clicked.
    windows_.On<report::Preview>([&](report::Preview &preview) {
        preview.ChoosePdfPath = [&] { return pdf; };
        Click(preview.cmdExport);
    });
    Click(Reg().cmdSecurityPass);
    EXPECT_TRUE(QFile::exists(pdf));

    Click(Reg().CmdEditReg);
    Type(Reg().ComboReg_Id, CardNumber);
    // Moving off the number brings up the stored visit; the purpose is changed only after that, or
    // the lookup could overwrite it.
    FocusTo(Reg().TxtReg_Purpose);
    Reg().TxtReg_Purpose.SetText(QStringLiteral("Survey, second day"));
    Save(QStringLiteral("Confirm To Update?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Purpose FROM Registration WHERE Id = ?"), {CardNumber}).ToString(),
              "Survey, second day");

    // The name is searched in the form "name(number)", which tells apart visitors of the same
    // name.
    SearchBy(QStringLiteral("N"), QStringLiteral("NURUL DEMO BINTI CONTOH(800513990001)"));
    SearchBy(QStringLiteral("I"), CardNumber);
    SearchBy(QStringLiteral("C"), QStringLiteral("Contoh Sdn Bhd"));

    // The badge alone is enough to check out. The visit then leaves Registration and is found in
    // RegistrationOut with the same badge.
    Click(Reg().CmdNewRegOut);
    Reg().ComboReg_Badge.SetText(QStringLiteral("V003"));
    Save(QStringLiteral("Confirm To Register Out?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration WHERE Id = ?"), {CardNumber}).ToLong(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Badge FROM RegistrationOut WHERE ID = ?"), {CardNumber}).ToString(),
              "V003");

    Click(Reg().CmdNewReg);
    Type(Reg().ComboReg_Id, CardNumber);
    FocusTo(Reg().TxtReg_Name);
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("NURUL DEMO BINTI CONTOH"));
    // The corrected purpose comes back, not the first one, so the pre-fill is taken from the visit
    // as it was checked out.
    EXPECT_EQ(Reg().TxtReg_Purpose.Text(), QStringLiteral("Survey, second day"));
    EXPECT_EQ(Reg().ComboReg_Dept.Text(), QStringLiteral("ENG"));
    EXPECT_TRUE(QFile::exists(photo));
}

TEST_F(DemoVisitTest, TheExpectedTheBarredTheOnSiteAndTheUntrainedEachGetTheirAnswer)
{
    // Today's appointment fills the check-in, which marks it attended.
    Click(Reg().CmdNewReg);
    Type(Reg().ComboReg_Id, QStringLiteral("850101015555"));
    // Picks the first appointment in the list and closes the window, which hands the choice to the
    // entry.
    windows_.On<FrmAppointment>([](FrmAppointment &w) {
        w.ComboApp.SetListIndex(0);
        Click(w.cmdExit);
    });
    Click(Reg().CmdDisplay);
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("Evan Demo"));
    // Only category, department and badge are set by hand. Save refuses a blank contact, so the
    // contact must have come with the appointment.
    Reg().ComboReg_Cat.SetText(QStringLiteral("VENDOR"));
    Reg().ComboReg_Dept.SetText(QStringLiteral("STO"));
    Reg().ComboReg_Badge.SetText(QStringLiteral("V004"));
    Save(QStringLiteral("Confirm To Save?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Flag FROM Appointment WHERE Name = 'Evan Demo'")).ToString(), "T");

    // The black-listed person is warned of.
    boxes->Expect(Box(QStringLiteral("Record exist in Black-Listed Master."), forms::VbExclamation));
    Click(Reg().CmdNewReg);
    Type(Reg().ComboReg_Id, QStringLiteral("820303035003"));
    FocusTo(Reg().TxtReg_Name);
    // The warning does not end the entry; Cancel does, so that the next visitor starts from a new
    // one.
    Click(Reg().CmdCancelReg);

    // A visitor on site is refused with the badge worn.
    boxes->Expect(
        Box(QStringLiteral("This Visitor is still not Register Out\r\n(Badge No is V002)"), forms::VbExclamation));
    Click(Reg().CmdNewReg);
    Type(Reg().ComboReg_Id, QStringLiteral("810202025002"));
    FocusTo(Reg().TxtReg_Name);
    Click(Reg().CmdCancelReg);

    // The contractor's training has run out: the desk asks.
    Click(Reg().CmdNewReg);
    Type(Reg().ComboReg_Id, QStringLiteral("830404045004"));
    FocusTo(Reg().TxtReg_Name);
    // The name, company and contact are left to the lookup, which knows this contractor already.
    Reg().TxtReg_Purpose.SetText(QStringLiteral("Wiring"));
    Reg().ComboReg_Cat.SetText(QStringLiteral("CONTRACT"));
    Reg().ComboReg_Dept.SetText(QStringLiteral("ENG"));
    Reg().ComboReg_Badge.SetText(QStringLiteral("V005"));
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    // The training question follows the confirmation. Answered No, the entry stays open and the
    // training button is enabled, so the guard can see to the training first.
    boxes->Expect(Box(QStringLiteral("Safety Training effective period is expired.\r\rContinue Saving Registration "
                                     "process? "),
                      forms::VbQuestion, forms::VbNo));
    Click(Reg().CmdSaveReg);
    EXPECT_EQ(ModeWord(window_->RegMode), QStringLiteral("NEW"));
    EXPECT_TRUE(Reg().cmdSTraining.Enabled());
}

} // namespace
} // namespace desk::testing
