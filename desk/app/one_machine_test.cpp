// The desk's emulated devices on one machine: with the machine folder the
// stage step sets up (the driver installer's camera and reader), the
// capture control previews the emulated camera while the card is read
// through the reader's usb backend, and both run on the process's one
// machine, booted from that folder by whichever came first.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include "platform/capture/capture_test_support.h"
#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/qrtapi_test_support.h"
#include "platform/services/process_machine.h"

namespace {

using capture::testing::CaptureWindow;
using capture::testing::DeviceSettingScope;

bool WaitFor(const std::function<bool()> &done, int ms = 20000)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The machine folder as the stage step leaves it, made by the installer.
class OneMachineTest : public ::testing::Test {
protected:
    OneMachineTest()
    {
        const QByteArray folder = machine_.path().toLocal8Bit();
        const std::string installer = std::string("CALVANE_MACHINE_FOLDER='") + folder.constData() + "' '" + RVDRVINS +
                                      "' ";
        EXPECT_EQ(
            std::system((installer + "-setup 'USB\\VID_F1C7&PID_401A' -plugin RvcamPn.dll -record >/dev/null").c_str()),
            0);
        EXPECT_EQ(
            std::system(
                (installer + "-setup 'USB\\VID_2F1E&PID_0018' -package quendel.pkg -cameras 0 >/dev/null").c_str()),
            0);
        qputenv("CALVANE_MACHINE_FOLDER", folder);
    }
    ~OneMachineTest() override
    {
        EXPECT_EQ(services::ProcessMachine::End(), "") << "the drivers left pool blocks";
        qunsetenv("CALVANE_MACHINE_FOLDER");
    }

    QTemporaryDir machine_;
    DeviceSettingScope devices_{"emulated:halo"};
    qrt::test::ScopedConfig reader_{"[port.15]\nbackend = usb\nprofile = " + qrt::test::DemoProfilePath() + "\n"};
};

TEST_F(OneMachineTest, TheCardIsReadThroughTheUsbBackendWhileTheEmulatedCameraPreviews)
{
    ASSERT_TRUE(devices_.WriteSettingsFile("[halo]\nName = Orvanta WebCam Halo\n"));
    EXPECT_EQ(services::ProcessMachine::Running(), nullptr) << "nothing booted before a device is used";
    CaptureWindow w;
    ASSERT_EQ(w.V_Video.DeviceCount(), 1);
    w.V_Video.Connect(0);
    w.V_Video.SetPreview(true);
    ASSERT_TRUE(WaitFor([&] { return !w.Shown().isNull(); }));
    const services::ProcessMachine *booted = services::ProcessMachine::Running();
    ASSERT_NE(booted, nullptr);
    const uint64_t generation = booted->Generation();

    // The read runs on a thread of its own while the window thread shows
    // the camera's frames. In the middle of the read, with both sessions
    // open and the security module authenticated, the reader waits until
    // the window has shown new frames: the frames come while the card is
    // read, whatever the speed of either.
    std::atomic<bool> done = false;
    std::atomic<bool> midRead = false;
    std::atomic<bool> framesCame = false;
    std::vector<uint8_t> region;
    bool authenticated = false;
    bool readAfterFrames = false;
    int32_t opened[2] = {-1, -1};
    std::thread reader([&] {
        opened[0] = QR_Open(0xFF, 15);
        opened[1] = QR_Open(0xFF, 15);
        CardSessionRecord session{};
        if (QR_StartSession(opened[1], &session) == QR_OK && QR_StartSession(opened[0], &session) == QR_OK) {
            authenticated = qrt::test::AuthenticateDemoSam(opened[1]);
            midRead = true;
            const QDeadlineTimer deadline(10000);
            while (!framesCame && !deadline.hasExpired())
                std::this_thread::yield();
            readAfterFrames = framesCame;
            int exchanges = 0;
            if ((qrt::test::SelectIdentity(opened[0]) >> 8) == 0x61)
                region = qrt::test::ReadRegion(opened[0], 0x0001, 0, 40, &exchanges);
            QR_EndSession(opened[0]);
        }
        QR_Close(opened[1]);
        QR_Close(opened[0]);
        done = true;
    });
    // Frames shown once the read was under way: two new ones, so that one
    // already on its way before cannot count.
    std::set<qint64> duringRead;
    qint64 beforeRead = 0;
    const bool finished = WaitFor([&] {
        const qint64 shown = w.Shown().cacheKey();
        if (!midRead)
            beforeRead = shown;
        else if (shown != beforeRead && duringRead.insert(shown).second && duringRead.size() >= 2)
            framesCame = true;
        return done.load();
    });
    reader.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(opened[0], 0);
    EXPECT_EQ(opened[1], 1);
    EXPECT_TRUE(authenticated);
    EXPECT_TRUE(readAfterFrames) << "frames came while the card was read";
    EXPECT_EQ(region.size(), 40u) << "the identity file through the usb backend";

    // The preview goes on after the read, on the same machine.
    const qint64 last = w.Shown().cacheKey();
    EXPECT_TRUE(WaitFor([&] { return w.Shown().cacheKey() != last; })) << "frames still come";
    EXPECT_EQ(services::ProcessMachine::Running(), booted) << "one machine for both";
    EXPECT_EQ(booted->Generation(), generation) << "never booted again";
    w.V_Video.Disconnect();
}

} // namespace
