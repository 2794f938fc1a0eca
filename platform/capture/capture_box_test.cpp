#include "capture/capture_box.h"

#include "capture/capture_test_support.h"
#include "capture/errors.h"
#include "capture/simulated_device.h"
#include "capture/system_camera.h"
#include "core/clock.h"
#include "core/testing/error_of.h"
#include "forms/testing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace capture::testing {
namespace {

using core::testing::ErrorOf;

const QDateTime Moment(QDate(2007, 3, 5), QTime(14, 30, 0));

// Runs events until done() holds, for at most a few seconds.
bool EventuallyTrue(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

QImage Load(const QString &path)
{
    QImage image(path, "jpg");
    return image.convertToFormat(QImage::Format_RGB32);
}

// Sum of the channel differences of two pictures inside area.
long DifferenceIn(const QImage &a, const QImage &b, const QRect &area)
{
    long sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum;
}

class CaptureBoxTest : public ::testing::Test {
protected:
    QString Photo(const QString &name) const { return folder.filePath(name); }
    QStringList FolderContents() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    DeviceSettingScope setting{"simulated"};
    core::testing::FixedClock clock{Moment};
    QTemporaryDir folder;
    CaptureWindow w;
};

TEST(CaptureDeviceList, FollowsTheSetting)
{
    const int cameras = int(SystemCameraEntries().size());
    struct Case {
        const char *what;
        std::optional<QByteArray> variable;
        QByteArray settingsFile;
        int count;
        bool simulatedLast;
    } cases[] = {
        {"no setting: the machine's cameras only", std::nullopt, "", cameras, false},
        {"variable names the simulated device", "simulated", "", 1, true},
        {"variable names both", "system, simulated", "", cameras + 1, true},
        {"variable set empty names none", "", "[Capture]\nDevices=simulated\n", 0, false},
        {"settings file names the simulated device", std::nullopt, "[capture]\ndevices = Simulated\n", 1, true},
        {"variable wins over the settings file", "system", "[Capture]\nDevices=simulated\n", cameras, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSettingScope setting(c.variable);
        ASSERT_TRUE(c.settingsFile.isEmpty() || setting.WriteSettingsFile(c.settingsFile));
        CaptureWindow w;
        ASSERT_EQ(w.V_Video.DeviceCount(), c.count);
        if (c.simulatedLast) {
            EXPECT_EQ(w.V_Video.DeviceName(c.count - 1), "Simulated Camera");
            EXPECT_EQ(w.V_Video.DeviceVersion(c.count - 1), "1.0");
        }
        EXPECT_EQ(ErrorOf([&] { w.V_Video.DeviceName(c.count); }), errors::NoDevice);
        EXPECT_EQ(ErrorOf([&] { w.V_Video.DeviceVersion(-1); }), errors::NoDevice);
        EXPECT_EQ(ErrorOf([&] { w.V_Video.Connect(c.count); }), errors::NoDevice);
        EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
    }
}

TEST_F(CaptureBoxTest, ConnectPreviewCaptureDisconnect)
{
    EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
    w.V_Video.Connect(0);
    EXPECT_EQ(w.V_Video.DeviceIndex(), 0);
    EXPECT_FALSE(w.V_Video.Preview());
    EXPECT_EQ(w.Shown(), SimulatedPicture(Moment)); // the device's picture, still

    w.V_Video.SetPreview(true);
    EXPECT_TRUE(w.V_Video.Preview());
    clock.set(Moment.addSecs(1));
    EXPECT_TRUE(EventuallyTrue([&] { return w.Shown() == SimulatedPicture(Moment.addSecs(1)); }));

    w.V_Video.SetFrameFileName(Photo("A123.jpg"));
    w.V_Video.CaptureFrame();
    const QImage saved = Load(Photo("A123.jpg"));
    EXPECT_EQ(saved.size(), QSize(640, 480));
    EXPECT_EQ(FolderContents(), QStringList{"A123.jpg"});

    w.V_Video.Disconnect();
    EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
    EXPECT_FALSE(w.V_Video.Preview());
    EXPECT_TRUE(w.Shown().isNull());
    w.V_Video.Disconnect(); // again: nothing to do
    w.V_Video.SetPreview(true);
    EXPECT_FALSE(w.V_Video.Preview());
}

TEST_F(CaptureBoxTest, PreviewOffFreezesThePicture)
{
    w.V_Video.Connect(0);
    w.V_Video.SetPreview(true);
    w.V_Video.SetPreview(false);
    clock.set(Moment.addSecs(1));
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit); // a few frames of the device
    loop.exec();
    EXPECT_EQ(w.Shown(), SimulatedPicture(Moment));
}

TEST_F(CaptureBoxTest, ConnectAgainReplacesTheConnection)
{
    w.V_Video.Connect(0);
    w.V_Video.SetPreview(true);
    w.V_Video.Connect(0);
    EXPECT_EQ(w.V_Video.DeviceIndex(), 0);
    EXPECT_FALSE(w.V_Video.Preview());
    EXPECT_EQ(ErrorOf([&] { w.V_Video.Connect(1); }), errors::NoDevice);
    EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
}

TEST_F(CaptureBoxTest, CaptionIsDrawnAtItsPosition)
{
    struct Case {
        int left, top;
        QRect nearCaption; // where its first letters go
        QRect farAway;     // well clear of the text
    } cases[] = {
        {5, 5, QRect(5, 5, 40, 18), QRect(0, 200, 640, 100)},
        {300, 200, QRect(300, 200, 40, 18), QRect(0, 0, 280, 180)},
    };
    w.V_Video.Connect(0);
    w.V_Video.SetFrameFileName(Photo("plain.jpg"));
    w.V_Video.CaptureFrame();
    const QImage plain = Load(Photo("plain.jpg"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("caption at %1,%2").arg(c.left).arg(c.top).toStdString());
        w.V_Video.SetCaptionLeft(c.left);
        w.V_Video.SetCaptionTop(c.top);
        w.V_Video.SetCaption("Date : 05 Mar 2007 Time : 02:30 PM");
        w.V_Video.SetFrameFileName(Photo("captioned.jpg"));
        w.V_Video.CaptureFrame();
        const QImage captioned = Load(Photo("captioned.jpg"));
        // Letters change many pixels by a lot; JPEG noise alone stays far below.
        EXPECT_GT(DifferenceIn(plain, captioned, c.nearCaption), 20 * c.nearCaption.width() * c.nearCaption.height());
        EXPECT_EQ(DifferenceIn(plain, captioned, c.farAway), 0);
    }
}

TEST_F(CaptureBoxTest, ThePictureChangesWithTheClock)
{
    w.V_Video.Connect(0);
    const auto captureAs = [&](const QString &name) {
        w.V_Video.SetFrameFileName(Photo(name));
        w.V_Video.CaptureFrame();
        return Load(Photo(name));
    };
    const QImage first = captureAs("first.jpg");
    EXPECT_EQ(captureAs("again.jpg"), first);
    clock.set(Moment.addSecs(1));
    EXPECT_NE(captureAs("later.jpg"), first);
}

TEST_F(CaptureBoxTest, FrameFileNamesTheFormat)
{
    struct Case {
        const char *name;
        QByteArray magic;
    } cases[] = {{"a.jpg", "\xFF\xD8"}, {"b.JPG", "\xFF\xD8"}, {"c.jpeg", "\xFF\xD8"}, {"d.bmp", "BM"}};
    w.V_Video.Connect(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.V_Video.SetFrameFileName(Photo(c.name));
        w.V_Video.CaptureFrame();
        QFile file(Photo(c.name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(2), c.magic);
    }
}

TEST_F(CaptureBoxTest, FailuresRaiseAndLeaveTheEarlierFile)
{
    QFile old(Photo("A123.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier photo");
    old.close();
    w.V_Video.SetFrameFileName(Photo("A123.jpg"));

    struct Case {
        const char *what;
        std::function<void()> step;
        long error;
    } cases[] = {
        {"never connected", [&] { w.V_Video.CaptureFrame(); }, errors::NotConnected},
        {"connect fails",
         [&] {
             SimulatedFault fault(SimulatedFault::Step::Connect);
             w.V_Video.Connect(0);
         },
         errors::ConnectFailed},
        {"grab fails",
         [&] {
             w.V_Video.Connect(0);
             SimulatedFault fault(SimulatedFault::Step::Grab);
             w.V_Video.CaptureFrame();
         },
         errors::GrabFailed},
        {"disconnected",
         [&] {
             w.V_Video.Connect(0);
             w.V_Video.Disconnect();
             w.V_Video.CaptureFrame();
         },
         errors::NotConnected},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.step), c.error);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "earlier photo");
        old.close();
        EXPECT_EQ(FolderContents(), QStringList{"A123.jpg"});
        w.V_Video.Disconnect();
    }
    EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
}

TEST_F(CaptureBoxTest, NoFrameFileNameRaises)
{
    w.V_Video.Connect(0);
    EXPECT_EQ(ErrorOf([&] { w.V_Video.CaptureFrame(); }), errors::FileNotWritten);
}

TEST_F(CaptureBoxTest, HidingDisconnects)
{
    struct Case {
        const char *what;
        std::function<void()> hide;
        std::function<void()> show;
    } cases[] = {
        {"the control", [&] { w.V_Video.SetVisible(false); }, [&] { w.V_Video.SetVisible(true); }},
        {"its frame", [&] { w.fraCamera.SetVisible(false); }, [&] { w.fraCamera.SetVisible(true); }},
        {"its window", [&] { w.Hide(); }, [&] { w.Show(); }},
    };
    w.Show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.V_Video.Connect(0);
        w.V_Video.SetPreview(true);
        c.hide();
        EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
        EXPECT_FALSE(w.V_Video.Preview());
        c.show();
        EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
    }
}

TEST_F(CaptureBoxTest, HiddenBeforeTheWindowShowsStillDisconnects)
{
    w.V_Video.Connect(0);
    w.V_Video.SetVisible(false);
    EXPECT_FALSE(w.V_Video.Visible());
    EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
}

} // namespace
} // namespace capture::testing
