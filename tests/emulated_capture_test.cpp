// The emulated camera: the capture host over the emulated machine, the USB
// bus, the simulated camera and the framework's stub minidriver in its RGB24
// mode.

#include "platform/capture/emulated_camera.h"

#include "camera/driver/framework/testing/stub_camera.h"
#include "platform/capture/capture_test_support.h"
#include "platform/capture/errors.h"
#include "platform/core/testing/error_of.h"
#include "platform/kernel/machine.h"
#include "tests/emulated_capture_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace capture::testing {
namespace {

using core::testing::ErrorOf;

// Runs the window thread's events until done() holds or the time is up.
bool WaitFor(const std::function<bool()> &done, int ms = 10000)
{
    // The events are polled in rounds of up to 20 ms, as processEvents returns early when none are
    // pending.
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so that a condition met by the last round of events counts although the
    // time is up.
    return done();
}

// The colour at a place of a picture, a fraction of its size across and down.
QRgb At(const QImage &picture, double across, double down)
{
    // Both fractions must stay below 1: a fraction of 1 gives the width or height itself, one past
    // the last pixel.
    return picture.pixel(int(across * picture.width()), int(down * picture.height()));
}

// Whether a picture shows the camera's quarters the right way up.
void ExpectQuarters(const QImage &picture)
{
    // The expected picture is made at the size of the one shown, and one pixel in the middle of
    // each quarter is compared. These points keep clear of the moving bar: at full size the lower
    // ones are in row 216 and the bar begins at row 280.
    const QImage expected = StubCameraPicture(picture.size());
    for (const auto &[across, down] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}})
        EXPECT_EQ(At(picture, across, down), At(expected, across, down)) << across << ", " << down;
}

class EmulatedCameraTest : public ::testing::Test {
protected:
    EmulatedCameraTest() { previousHandler = qInstallMessageHandler(Note); }
    ~EmulatedCameraTest() override
    {
        // Devices a loss let go end at the window thread's next events.
        QCoreApplication::processEvents();
        qInstallMessageHandler(previousHandler);
        EXPECT_EQ(leaks, QStringList()) << "the emulation ended without leaks";
        leaks.clear();
    }

    // The warnings of pool blocks left behind.
    static void Note(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains("left pool blocks"))
            leaks << message;
        // The message goes on to the earlier handler, so the test's log stays complete.
        previousHandler(type, context, message);
    }
    // Static, because Qt takes a plain function as message handler and passes it no object.
    static inline QtMessageHandler previousHandler = nullptr;
    static inline QStringList leaks;

    StubEmulatedCamera camera;
    DeviceSettingScope setting{"emulated"};
};

TEST_F(EmulatedCameraTest, FramesComeTheRightWayUpAtEveryFrameSizeOfThePin)
{
    const std::optional<DeviceEntry> entry = EmulatedCameraEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Gate Camera");
    const std::unique_ptr<Device> device = entry->create();
    std::vector<QImage> frames;
    bool onWindowThread = true;
    QString why;
    ASSERT_TRUE(device->Start({[&](const QImage &frame) {
                                   // Once false it stays false, so a single frame delivered on
                                   // another thread is enough to fail the check at the end.
                                   onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
                                   frames.push_back(frame);
                               },
                               [](const QString &) { ADD_FAILURE() << "lost"; }},
                              why))
        << why.toStdString();
    EXPECT_NE(kernel::Machine::CurrentOrNone(), nullptr);
    EXPECT_EQ(device->FrameSizes(), (std::vector<QSize>{{352, 288}, {320, 240}, {176, 144}, {160, 120}}));
    EXPECT_EQ(device->FrameSize(), QSize(352, 288));
    EXPECT_TRUE(device->capabilities().formatDialog);

    // The sizes go down, up and down again, so changes in both directions are tried. The last one,
    // 160x120, is the size the checks after the loop count on.
    for (const QSize size : {QSize(352, 288), QSize(176, 144), QSize(320, 240), QSize(160, 120)}) {
        SCOPED_TRACE(size.width());
        ASSERT_TRUE(device->SetFrameSize(size, why)) << why.toStdString();
        EXPECT_EQ(device->FrameSize(), size);
        const QImage picture = device->Grab(why);
        ASSERT_EQ(picture.size(), size) << why.toStdString();
        ExpectQuarters(picture);
    }
    // A refused size gives its reason and leaves the size in use as it was.
    EXPECT_FALSE(device->SetFrameSize({640, 480}, why));
    EXPECT_EQ(why, "the camera has no frame size 640x480");
    EXPECT_EQ(device->FrameSize(), QSize(160, 120));

    // Live: frame after frame reaches the window thread, each a new one.
    frames.clear();
    // The list was emptied just before, so these three arrived after the last change of size.
    ASSERT_TRUE(WaitFor([&] { return frames.size() >= 3; }));
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(frames.back().size(), QSize(160, 120));
    // The bar tells them apart: 16 of 352 columns a frame is about 7 pixels at a width of 160, and
    // it takes 22 frames to come back to the same place.
    EXPECT_NE(frames.front(), frames.back());
}

TEST_F(EmulatedCameraTest, TheControlPreviewsAndAnUnpluggedCameraIsALostDevice)
{
    CaptureWindow w;
    ASSERT_EQ(w.V_Video.DeviceCount(), 1);
    EXPECT_EQ(w.V_Video.DeviceName(0), "Gate Camera");
    std::vector<std::pair<long, QString>> messages;
    // Set before Connect, so that no message of the connection is missed.
    w.V_Video.CaptureMessage = [&](long number, const QString &text) { messages.emplace_back(number, text); };
    w.V_Video.Connect(0);
    w.V_Video.SetPreview(true);
    ASSERT_TRUE(WaitFor([&] { return !w.Shown().isNull(); }));
    ExpectQuarters(w.Shown());

    ASSERT_TRUE(UnplugEmulatedCamera());
    // No events are processed in between: the loss has been reported by the time
    // UnplugEmulatedCamera returns, and once only.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, errors::DeviceLost);
    EXPECT_TRUE(messages[0].second.startsWith("The capture device went away: the emulated camera stopped streaming"))
        << messages[0].second.toStdString();
    // The control has let the device go by itself, so a further capture fails as not connected and
    // not as a second loss.
    EXPECT_LT(w.V_Video.DeviceIndex(), 0);
    EXPECT_EQ(ErrorOf([&] { w.V_Video.CaptureFrame(); }), errors::NotConnected);

    // Plugged in again: the rig's camera in place on the same machine.
    QCoreApplication::processEvents();
    w.V_Video.Connect(0);
    EXPECT_EQ(w.V_Video.DeviceIndex(), 0);
    w.V_Video.Disconnect();
}

TEST_F(EmulatedCameraTest, ACameraThatCannotConnectSaysWhy)
{
    // This status is the 0xC0000001 that the message of its case ends with.
    const auto failing = [](PDRIVER_OBJECT, PUNICODE_STRING) -> NTSTATUS { return STATUS_UNSUCCESSFUL; };
    // One way to fail: the device setting, what is changed before the window opens, and the end of
    // the error text. The setting's part after the colon picks a section of the settings file.
    // [door] has a Name, so "Door Camera" is looked for; [Gate] has none, so "Gate" itself is, and
    // that does not match "Gate Camera", as names must agree in full.
    struct Case {
        const char *what;
        QByteArray devices;
        std::function<void()> arrange;
        QString why;
    } cases[] = {
        {"no filter of the friendly name", "emulated:door", [] {}, "no emulated camera is named Door Camera"},
        {"a section without a name names its own", "emulated:Gate", [] {}, "no emulated camera is named Gate"},
        {"a pin without RGB24", "emulated", [] { camframe::testing::SetStubRgb24(false); },
         "the camera's capture pin has no RGB24 format"},
        {"a driver that does not load", "emulated",
         [&] { InstallEmulatedCameraDriver({.service = "RvcamVd", .entry = failing, .friendlyName = "Gate Camera"}); },
         "the camera driver RvcamVd did not load (status 0xC0000001)"},
        {"a driver library that is not there", "emulated",
         [] {
             InstallEmulatedCameraDriver(
                 {.service = "RvcamVd", .library = "/nonexistent/libRvcamVd.so", .friendlyName = "Gate Camera"});
         },
         "the camera driver RvcamVd did not load (status 0xC0000034)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Stands in for the fixture's setting during one case only.
        DeviceSettingScope scope(c.devices);
        ASSERT_TRUE(scope.WriteSettingsFile("[door]\nName = Door Camera\n[Gate]\n"));
        c.arrange();
        CaptureWindow w;
        // The camera is listed even though it cannot be connected; the reason comes out at
        // Connect.
        ASSERT_EQ(w.V_Video.DeviceCount(), 1);
        try {
            w.V_Video.Connect(0);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "connected";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), errors::ConnectFailed);
            // Only the end is compared, since the control puts words of its own before the reason.
            EXPECT_TRUE(e.Description().endsWith(": " + c.why)) << e.Description().toStdString();
        }
        // Puts back the working driver and the RGB24 mode, so that what one case arranged doesn't
        // decide the next.
        camera.Install();
    }

    UninstallEmulatedCameraDriver();
    CaptureWindow w;
    EXPECT_EQ(w.V_Video.DeviceCount(), 0) << "nothing installed: no emulated camera";
}

TEST_F(EmulatedCameraTest, TheDemoFolderPhotographsThroughTheEmulatedCameraWhereItsDriverIsInstalled)
{
    QFile profile(CALVANE_DEMO_CAPTURE_PROFILE);
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    DeviceSettingScope demo(std::nullopt);
    ASSERT_TRUE(demo.WriteSettingsFile(profile.readAll()));
    // Takes the place of the fixture's "Gate Camera" driver under the name the demo profile asks
    // for. The fixture's camera has a machine running already, so this object uses that one and
    // does not end it.
    StubEmulatedCamera halo("Orvanta WebCam Halo");
    {
        // The inner block ends this window, and its connection with it, before the driver is
        // uninstalled below.
        CaptureWindow w;
        ASSERT_EQ(w.V_Video.DeviceCount(), 3);
        EXPECT_EQ(w.V_Video.DeviceName(0), "Orvanta WebCam Halo");
        w.V_Video.Connect(0);
        ASSERT_TRUE(WaitFor([&] { return !w.Shown().isNull(); }));
        ExpectQuarters(w.Shown());
    }
    UninstallEmulatedCameraDriver();
    CaptureWindow w;
    // The emulated entry drops out of the list and the others move up: index 0, the Halo a moment
    // ago, is now the first simulated camera.
    ASSERT_EQ(w.V_Video.DeviceCount(), 2) << "without the driver the simulated cameras only";
    EXPECT_EQ(w.V_Video.DeviceName(0), "Simulated Camera");
}

} // namespace
} // namespace capture::testing
