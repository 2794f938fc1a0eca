// The identity card read and the photo retake on the Visitor Registration tab.

#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/common/card_read.h"
#include "desk/testing/fake_card_reader.h"
#include "desk/testing/fake_windows.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"
#include "platform/imaging/image_file.h"

#include <QDir>

namespace desk::testing {
namespace {

using forms::testing::Click;

// Drives the identity card button and the recapture button of the registration tab against fakes,
// so no hardware is needed. SetUp stores a device row, installs a reader factory and then opens
// the window. Each test scripts the outcome in card before clicking, and the reader built on that
// click starts as a copy of it. What happened to that reader comes back through seen, while
// message boxes and the photo window are answered by scripted expectations that must be set before
// the click.
class DevicesTest : public RegistrationWindowTest {
protected:
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        DeviceSetupRow(true, QStringLiteral("USB"), false).Insert();
        SetCardReaderFactory([this] {
            // The copy is made when the factory is called, so a test may still change card after
            // SetUp has run.
            auto reader = std::make_unique<FakeCardReader>();
            *reader = card;
            // The caller owns the reader and may destroy it before the test looks. The record
            // therefore lives in the fixture, and the reader gets a pointer to it.
            reader->seen = &seen;
            return reader;
        });
        Open();
    }
    void TearDown() override
    {
        // The factory holds this fixture's address, so it is taken out before the fixture goes
        // away.
        SetCardReaderFactory({});
        RegistrationWindowTest::TearDown();
    }

    FakeCardReader card;
    FakeCardReader::Seen seen;
};

TEST_F(DevicesTest, TheCardGivesTheNumberAndNameAndTheLookupFollowsWhenTheBoxIsLeft)
{
    card.name = QStringLiteral("  TAN AH KOW  ");
    // These are 19 digits, and the tab is expected to keep the first 16: 8001010155551234.
    card.idNumber = QStringLiteral("8001010155551234567");
    Click(Reg().CmdNewReg);
    EXPECT_TRUE(Reg().cmdDeviceReader.Enabled());
    Click(Reg().cmdDeviceReader);
    EXPECT_EQ(seen.port, 15); // "USB"
    EXPECT_TRUE(seen.released);
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QStringLiteral("8001010155551234"));
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("TAN AH KOW"));
    EXPECT_EQ(Reg().CardIdNumber, QStringLiteral("8001010155551234"));
    // The focus is still in the number box, so the lookup has not run yet. The FocusTo below
    // leaves the box and sets it off.
    EXPECT_TRUE(Reg().ComboReg_Id.HasFocus());
    // A new visitor read from the card keeps the card's name.
    forms::testing::FocusTo(Reg().TxtReg_Company);
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("TAN AH KOW"));
}

TEST_F(DevicesTest, AReaderThatDoesNotOpenIsReportedAndNothingFilled)
{
    card.opens = false;
    Click(Reg().CmdNewReg);
    boxes->Expect(Box(QStringLiteral("Incorrect device PORT detected."), forms::VbExclamation));
    Click(Reg().cmdDeviceReader);
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QString());
    EXPECT_TRUE(Reg().ComboReg_Id.HasFocus());
}

TEST_F(DevicesTest, ACardThatCannotBeReadIsReportedAndTheReaderLetGo)
{
    card.readFails = core::RuntimeError(11007, QStringLiteral("Reset Card Failed"));
    Click(Reg().CmdNewReg);
    boxes->Expect(ErrorBox(11007, QStringLiteral("Reset Card Failed")));
    Click(Reg().cmdDeviceReader);
    EXPECT_TRUE(seen.released);
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QString());
}

TEST_F(DevicesTest, TheCardPhotoShowsWhileTheReaderIsOpen)
{
    // The window is already open here, so the test also relies on the setting being read after
    // opening.
    DbConnection().Execute(QStringLiteral("UPDATE preDeviceSetup SET ShowICFoto = 1"));
    bool openWhileShown = false;
    windows->On<FakeIcPhoto>([&](FakeIcPhoto &w) {
        // The result goes to a variable outside the handler, so a photo window that never appears
        // leaves it false and fails the check below.
        openWhileShown = w.reader && !w.reader->isClosed();
        EXPECT_EQ(Reg().ComboReg_Id.Text(), QString());
    });
    Click(Reg().CmdNewReg);
    Click(Reg().cmdDeviceReader);
    EXPECT_TRUE(openWhileShown);
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QStringLiteral("800101015555"));

    // A photo window that cannot show the photo ends the read: nothing filled.
    FakeIcPhoto::failsToShow = true;
    // The first read left its number in the box. Without clearing it, the check for an empty box
    // after the failed read could not hold.
    Reg().ComboReg_Id.SetText(QString());
    boxes->Expect(ErrorBox(481, QStringLiteral("Invalid picture")));
    boxes->Expect(ErrorBox(364, QStringLiteral("Object was unloaded")));
    Click(Reg().cmdDeviceReader);
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QString());
    EXPECT_TRUE(seen.released);
}

TEST_F(DevicesTest, RecaptureReplacesThePhotoOnlyWhenBothQuestionsAreAnsweredYes)
{
    OnSite(Card, QStringLiteral("Tan"), QStringLiteral("V01"));
    // The stored photo starts out red, so the red value of one pixel tells later whether it was
    // replaced: above 200 is the old picture, below 200 the camera's.
    MakeJpeg(Photo(Card), Qt::red);
    Reg().RegOptionOn.SetValue(true);
    Click(Reg().CmdTopReg);
    boxes->Expect(Box(QStringLiteral("Invalid Entry!"), forms::VbExclamation));
    // The number is kept as the tab shows it, then emptied to provoke the refusal and put back for
    // the real retakes.
    const QString shown = Reg().ComboReg_Id.Text();
    Reg().ComboReg_Id.SetText(QString());
    // Enabled by hand, so that the click reaches the handler whatever emptying the number did to
    // the button.
    Reg().CmdRecapture.SetEnabled(true);
    Click(Reg().CmdRecapture);
    Reg().ComboReg_Id.SetText(shown);

    boxes->Expect(Box(QStringLiteral("Confirm To Recapture Image?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box(QStringLiteral("Confirm To Capture Image?"), forms::VbQuestion, forms::VbNo));
    Click(Reg().CmdRecapture);
    EXPECT_GT(QColor(imaging::LoadPicture(Photo(Card)).pixel(4, 4)).red(), 200);
    EXPECT_EQ(Reg().V_Video.DeviceIndex(), -1);

    boxes->Expect(Box(QStringLiteral("Confirm To Recapture Image?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box(QStringLiteral("Confirm To Capture Image?"), forms::VbQuestion, forms::VbYes));
    Click(Reg().CmdRecapture);
    EXPECT_LT(QColor(imaging::LoadPicture(Photo(Card)).pixel(4, 4)).red(), 200);
    // The folder must hold the one photo and no second file left over from the capture.
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList{Card + ".jpg"});
    EXPECT_FALSE(Reg().CmdRecapture.Enabled());
    EXPECT_TRUE(Reg().V_Image.Visible());
}

} // namespace
} // namespace desk::testing
