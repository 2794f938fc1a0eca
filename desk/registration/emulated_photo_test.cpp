// A check-in photographed through the emulated camera stack: the capture
// host over the emulated machine and its camera driver.

#include "registration_window_test.h"

#include "common/photo_capture.h"

#include "capture/caption.h"
#include "capture/emulated_camera.h"
#include "capture/emulated_test_support.h"
#include "capture/errors.h"
#include "db/connection.h"
#include "imaging/image_file.h"
#include "kernel/machine.h"
#include "testing/boxes.h"
#include "testing/rows.h"

#include <QCoreApplication>
#include <QDir>

namespace desk::testing {
namespace {

using forms::testing::Click;

// How far apart two pictures are within a rect: the mean difference of
// their grey levels, 0 to 255.
double Difference(const QImage &a, const QImage &b, const QRect &r)
{
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / double(r.width() * r.height());
}

// The prompts of the boxes shown while it lives, each answered OK.
struct RecordedBoxes : InstalledBoxes {
    int Show(const QString &prompt, int, const QString &) override
    {
        prompts.push_back(prompt);
        return forms::vbOK;
    }
    std::vector<QString> prompts;
};

class EmulatedPhotoTest : public RegistrationWindowTest {
protected:
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        qputenv("CALVANE_CAPTURE_DEVICES", "emulated");
        Open();
    }
    void TearDown() override
    {
        RegistrationWindowTest::TearDown();
        // A device a loss let go ends at the window thread's next events.
        QCoreApplication::processEvents();
        EXPECT_EQ(kernel::Machine::currentOrNone(), nullptr) << "the emulation ended with the window";
    }

    capture::testing::StubEmulatedCamera camera{"Orvanta Halo"};
};

TEST_F(EmulatedPhotoTest, ACheckInPhotographsTheVisitorThroughTheEmulatedCamera)
{
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"));
    const QDateTime at = core::Now();
    SaveConfirmed();

    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SAVE"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration")).toLong(), 1);
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList{Card + ".jpg"});
    const QImage photo = imaging::LoadPicture(Photo(Card)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(photo.size(), QSize(capture::testing::StubCameraWidth, capture::testing::StubCameraHeight));

    // The camera's picture the right way up, the moment written into it.
    const QImage scene = capture::testing::StubCameraPicture();
    QImage captioned = scene;
    capture::DrawCaption(captioned, PhotoCaption(at), 5, 5);
    const QRect lower(0, photo.height() / 2 + 8, photo.width(), photo.height() / 2 - 24);
    EXPECT_LT(Difference(photo, scene, lower), 8.0);
    const QRect caption(0, 0, photo.width() / 2, photo.height() / 8);
    EXPECT_LT(Difference(photo, captioned, caption) * 3, Difference(photo, scene, caption));
}

TEST_F(EmulatedPhotoTest, UnpluggingDuringThePreviewGivesTheLostDeviceMessage)
{
    // No to the confirmation: the preview of the emulated camera stays on.
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"));
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::vbQuestion, forms::vbNo));
    Click(Reg().CmdSaveReg);
    ASSERT_EQ(Reg().V_Video.DeviceIndex(), 0);
    EXPECT_EQ(Reg().V_Video.DeviceName(0), QStringLiteral("Orvanta Halo"));
    EXPECT_TRUE(Reg().V_Video.Visible());
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*window), QStringList());

    RecordedBoxes shown;
    ASSERT_TRUE(capture::testing::UnplugEmulatedCamera());
    ASSERT_EQ(shown.prompts.size(), 1u);
    const QString lost =
        QStringLiteral("Error No. : %1\nDescription : The capture device went away: ").arg(capture::errors::DeviceLost);
    EXPECT_TRUE(shown.prompts[0].startsWith(lost)) << shown.prompts[0].toStdString();
    EXPECT_LT(Reg().V_Video.DeviceIndex(), 0);
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("NEW"));
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList());
}

} // namespace
} // namespace desk::testing
