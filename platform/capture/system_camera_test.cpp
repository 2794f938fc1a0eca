/*
 * Exercises the system camera device at both ends: a null camera description, which must fail with
 * a reason on any machine, and the first real camera, driven through the capture control from
 * connection to saved file.
 */
#include "platform/capture/system_camera.h"

#include "platform/capture/capture_test_support.h"

#include <QImage>
#include <gtest/gtest.h>

namespace capture::testing {
namespace {

TEST(SystemCamera, ACameraThatIsGoneDoesNotStart)
{
    // A default-constructed QCameraDevice is null, so this path needs no hardware.
    const std::unique_ptr<Device> camera = MakeSystemCamera(QCameraDevice());
    QString why;
    EXPECT_FALSE(camera->Start({}, why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(camera->Grab(why).isNull());
}

TEST(SystemCamera, ConnectsPreviewsAndCapturesTheFirstCamera)
{
    DeviceSettingScope setting("system");
    if (SystemCameraEntries().empty())
        GTEST_SKIP() << "this machine has no camera";
    QTemporaryDir folder;
    CaptureWindow w;
    w.Show();
    ASSERT_GT(w.V_Video.DeviceCount(), 0);
    EXPECT_FALSE(w.V_Video.DeviceName(0).isEmpty());
    w.V_Video.Connect(0);
    w.V_Video.SetPreview(true);
    w.V_Video.SetCaption("Date : 05 Mar 2007 Time : 02:30 PM");
    w.V_Video.SetCaptionLeft(5);
    w.V_Video.SetCaptionTop(5);
    // The picture goes to a temporary folder that is deleted with the test; reading it back shows
    // that a decodable JPEG was written.
    w.V_Video.SetFrameFileName(folder.filePath("camera.jpg"));
    w.V_Video.CaptureFrame();
    EXPECT_FALSE(QImage(folder.filePath("camera.jpg"), "jpg").isNull());
    w.V_Video.Disconnect();
    EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
}

} // namespace
} // namespace capture::testing
