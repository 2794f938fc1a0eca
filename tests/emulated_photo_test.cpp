// A check-in photographed through the emulated camera package: the capture
// host over the process's machine, set up by the driver installer as setup
// sets it up, the camera's minidriver started by its service name and the
// simulated camera whose sensor sees the pipeline's scene.

#include "desk/registration/registration_window_test.h"

#include "desk/common/photo_capture.h"

#include "camera/driver/pipeline/scene.h"
#include "desk/testing/boxes.h"
#include "desk/testing/rows.h"
#include "platform/capture/emulated_camera.h"
#include "platform/capture/errors.h"
#include "platform/db/connection.h"
#include "platform/imaging/image_file.h"
#include "platform/kernel/machine.h"
#include "tools/camera-outside/machine/camera_machine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cmath>

namespace desk::testing {
namespace {

using forms::testing::Click;

// How alike two pictures' grey levels vary within a rect: their correlation,
// which the camera's exposure and gain (a scale and an offset) leave alone.
double Correlation(const QImage &a, const QImage &b, const QRect &r)
{
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    const double n = double(r.width()) * r.height();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const double ga = qGray(a.pixel(x, y)), gb = qGray(b.pixel(x, y));
            sa += ga, sb += gb, saa += ga * ga, sbb += gb * gb, sab += ga * gb;
        }
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? (sab - sa * sb / n) / std::sqrt(va * vb) : 0;
}

// Pixels of the caption's pen within a rect: white with its black shadow
// one pixel down and right.
int CaptionPixels(const QImage &picture, const QRect &r)
{
    int count = 0;
    for (int y = r.top(); y < r.bottom(); ++y)
        for (int x = r.left(); x < r.right(); ++x)
            count += qGray(picture.pixel(x, y)) > 200 && qGray(picture.pixel(x + 1, y + 1)) < 70;
    return count;
}

// Waits, as the guard does, until the preview has settled: the camera starts
// dark and its exposure engine brings the picture up over its first frames.
void WaitForTheExposure(capture::CaptureBox &video, const QString &folder)
{
    const QString probe = folder + QStringLiteral("/exposure-probe.bmp");
    const QDateTime giveUp = QDateTime::currentDateTime().addSecs(60);
    double first = 0;
    while (QDateTime::currentDateTime() < giveUp) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        video.SetFrameFileName(probe);
        video.CaptureFrame();
        const QImage shown = imaging::LoadPicture(probe);
        QFile::remove(probe);
        double sum = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                sum += qGray(shown.pixel(x, y));
        const double mean = sum / (double(shown.width()) * shown.height());
        if (first == 0)
            first = mean;
        else if (mean > first * 1.5)
            return;
    }
}

// A guard who, asked to save, looks at the preview until the picture has
// settled before answering Yes.
// Its probe frames go to a folder of the test's own: runs side by side must
// not take each other's.
struct PatientGuard : InstalledBoxes {
    PatientGuard(capture::CaptureBox &preview, const QString &scratch) : video(preview), folder(scratch) {}
    int Show(const QString &prompt, int, const QString &) override
    {
        prompts.push_back(prompt);
        WaitForTheExposure(video, folder);
        return forms::VbYes;
    }
    capture::CaptureBox &video;
    QString folder;
    std::vector<QString> prompts;
};

// The scene the simulated camera looks at, as a picture.
QImage ScenePicture(int width, int height)
{
    const rvcam::pipeline::Picture scene = rvcam::pipeline::Scene(width, height).Render(0);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             qRgb(scene.At(x, y, rvcam::pipeline::Red), scene.At(x, y, rvcam::pipeline::Green),
                                  scene.At(x, y, rvcam::pipeline::Blue)));
    return picture;
}

// The prompts of the boxes shown while it lives, each answered OK.
struct RecordedBoxes : InstalledBoxes {
    int Show(const QString &prompt, int, const QString &) override
    {
        prompts.push_back(prompt);
        return forms::VbOK;
    }
    std::vector<QString> prompts;
};

// The name the camera's installation gives it.
const QString CameraName = QStringLiteral("Orvanta WebCam Halo");

class EmulatedPhotoTest : public RegistrationWindowTest {
protected:
    // The machine folder as the driver installer leaves it, which the
    // capture control's emulated camera boots at its first use; the camera
    // named in the capture settings by the name its installation gave it.
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        const QString machine = File(QStringLiteral("machine"));
        {
            camera_outside::CameraMachine installed(machine.toStdString());
            ASSERT_TRUE(installed.Ready()) << installed.Why();
        }
        qputenv("CALVANE_MACHINE_FOLDER", machine.toLocal8Bit());
        QFile settings(File(QStringLiteral("capture.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[halo]\r\nName=" + CameraName.toLatin1() + "\r\n");
        settings.close();
        qputenv("CALVANE_CAPTURE_DEVICES", "emulated:halo");
        Open();
    }
    void TearDown() override
    {
        RegistrationWindowTest::TearDown();
        // A device a loss let go ends at the window thread's next events.
        QCoreApplication::processEvents();
        EXPECT_EQ(kernel::Machine::CurrentOrNone(), nullptr) << "the emulation ended with the window";
        qunsetenv("CALVANE_MACHINE_FOLDER");
    }
};

TEST_F(EmulatedPhotoTest, ACheckInPhotographsTheVisitorThroughTheEmulatedCamera)
{
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"));
    {
        PatientGuard guard(Reg().V_Video, Folder());
        Click(Reg().CmdSaveReg);
        EXPECT_EQ(guard.prompts, std::vector<QString>{QStringLiteral("Confirm To Save?")});
    }

    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SAVE"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration")).ToLong(), 1);
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList{Card + ".jpg"});
    const QImage photo = imaging::LoadPicture(Photo(Card)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(photo.size(), QSize(352, 288));

    // The scene the right way up below the caption, the moment written into
    // the top left corner.
    const QImage scene = ScenePicture(photo.width(), photo.height());
    // The scene's square moves from frame to frame: its band is left out.
    const QImage upsideDown = scene.mirrored(false, true);
    for (const QRect band : {QRect(0, 28, 352, 64), QRect(0, 200, 352, 88)}) {
        EXPECT_GT(Correlation(photo, scene, band), 0.8) << band.y();
        EXPECT_LT(Correlation(photo, upsideDown, band), 0.5) << band.y();
        EXPECT_LT(CaptionPixels(photo, band), 10) << band.y();
    }
    EXPECT_GT(CaptionPixels(photo, QRect(0, 0, 176, 24)), 40);
}

TEST_F(EmulatedPhotoTest, UnpluggingDuringThePreviewGivesTheLostDeviceMessage)
{
    // No to the confirmation: the preview of the emulated camera stays on.
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"));
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbNo));
    Click(Reg().CmdSaveReg);
    ASSERT_EQ(Reg().V_Video.DeviceIndex(), 0);
    EXPECT_EQ(Reg().V_Video.DeviceName(0), CameraName);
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
