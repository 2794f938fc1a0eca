/*
 * Drives the capture control from outside, against a simulated device whose picture follows a
 * clock that the tests move by hand. An expected picture can therefore be computed from the start
 * time plus whatever was advanced, and compared pixel for pixel with what the window shows. Stills
 * go into a temporary folder and are read back from there; calls that must fail are wrapped in
 * ErrorOf, which yields the error number to compare. Most tests share a fixture that selects one
 * simulated device, while the device list tests set up their own device setting first and create
 * the window after it.
 */
#include "platform/capture/capture_box.h"

#include "platform/capture/capture_test_support.h"
#include "platform/capture/choice_dialog.h"
#include "platform/capture/errors.h"
#include "platform/capture/simulated_device.h"
#include "platform/capture/system_camera.h"
#include "platform/core/clock.h"
#include "platform/core/testing/error_of.h"
#include "platform/forms/buttons.h"
#include "platform/forms/testing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace capture::testing {
namespace {

using core::testing::ErrorOf;

// Starting point of the clock in these tests. Expected pictures are written as this time plus the
// sum of the Advance calls so far, so adding an Advance in the middle of a test shifts the
// expectations after it.
const QDateTime Moment(QDate(2007, 3, 5), QTime(14, 30, 0));

// Brings a saved still to one pixel format, so that images can be compared with == and read by
// pixel(). A file that cannot be read gives a null image rather than an error, which the checks on
// the result have to catch.
QImage Load(const QString &path)
{
    QImage image(path, "jpg");
    return image.convertToFormat(QImage::Format_RGB32);
}

// Sum of the channel differences of two pictures inside area.
long DifferenceIn(const QImage &a, const QImage &b, const QRect &area)
{
    // A pixel adds at most 3 * 255 = 765, so even a 640 x 100 area stays below 49 million and fits
    // a 32-bit long.
    long sum = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. QRect(5, 5,
    // 40, 18) covers x 5 to 44 and y 5 to 22. The area must lie within both images.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum;
}

// Common ground for the tests of one control: a single simulated device at index 0, a clock
// standing at Moment and an empty folder. The order of the members matters: the setting and the
// clock exist before the window is built, and since members are destroyed in reverse, the window
// goes first, while its clock, folder and setting are still there.
class CaptureBoxTest : public ::testing::Test {
protected:
    QString Photo(const QString &name) const { return folder.filePath(name); }
    // Hidden entries are listed too, so a temporary file left beside a still would make the
    // comparisons fail. QDir sorts by name unless told otherwise, which lets tests compare against
    // a list in a fixed order.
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
    // The number of real cameras depends on the machine running the test, so the rows count
    // relative to it and hold with or without a camera attached.
    const int cameras = int(SystemCameraEntries().size());
    struct Case {
        const char *what;
        // The optional keeps a variable that is not set apart from one that is set but empty: the
        // first lets the settings file decide, the second overrides it.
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
        // Made before the window and renewed for each row, so no row sees the setting of the one
        // before.
        DeviceSettingScope setting(c.variable);
        ASSERT_TRUE(c.settingsFile.isEmpty() || setting.WriteSettingsFile(c.settingsFile));
        CaptureWindow w;
        // An ASSERT, because the count is used for indexes below: with a wrong count the name
        // checks would ask for some other device.
        ASSERT_EQ(w.V_Video.DeviceCount(), c.count);
        if (c.simulatedLast) {
            EXPECT_EQ(w.V_Video.DeviceName(c.count - 1), "Simulated Camera");
            EXPECT_EQ(w.V_Video.DeviceVersion(c.count - 1), "1.0");
        }
        // The count itself is the first index past the end, also for an empty list, where it is 0;
        // -1 covers the other side.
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
    // The window's picture changes only through a device frame, so without this step the live view
    // would still show the picture of Moment.
    clock.Advance(std::chrono::seconds(1)); // the device's frames come on the desk's clock
    EXPECT_EQ(w.Shown(), SimulatedPicture(Moment.addSecs(1)));

    w.V_Video.SetFrameFileName(Photo("A123.jpg"));
    w.V_Video.CaptureFrame();
    const QImage saved = Load(Photo("A123.jpg"));
    // Only the size is compared, since JPEG is lossy and the decoded pixels need not equal the
    // picture drawn.
    EXPECT_EQ(saved.size(), QSize(640, 480));
    EXPECT_EQ(FolderContents(), QStringList{"A123.jpg"});

    w.V_Video.Disconnect();
    EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
    EXPECT_TRUE(w.Shown().isNull());
    w.V_Video.Disconnect(); // again: nothing to do
    // The switch is the control's, connected or not.
    w.V_Video.SetPreview(false);
    EXPECT_FALSE(w.V_Video.Preview());
    w.V_Video.SetPreview(true);
    EXPECT_TRUE(w.V_Video.Preview());
    w.V_Video.Connect(0);
    // The second full second since Moment: one passed before the still was saved, and
    // disconnecting does not set the clock back. Hence addSecs(2) below, not addSecs(1).
    clock.Advance(std::chrono::seconds(1));
    EXPECT_EQ(w.Shown(), SimulatedPicture(Moment.addSecs(2))); // live at once
}

TEST_F(CaptureBoxTest, PreviewOffFreezesThePicture)
{
    w.V_Video.Connect(0);
    w.V_Video.SetPreview(true);
    // No time passes between switching on and off, so the frozen picture is still that of Moment,
    // and any frame let through afterwards would differ from it.
    w.V_Video.SetPreview(false);
    clock.Advance(std::chrono::seconds(1)); // ten frames of the device
    EXPECT_EQ(w.Shown(), SimulatedPicture(Moment));
}

TEST_F(CaptureBoxTest, ConnectAgainReplacesTheConnection)
{
    w.V_Video.Connect(0);
    w.V_Video.SetPreview(true);
    w.V_Video.Connect(0);
    EXPECT_EQ(w.V_Video.DeviceIndex(), 0);
    // With one device listed, index 1 is the first one outside. The failed call still ends the
    // connection that was open before it, so a caller cannot count on keeping the old device.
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
    // Taken before any caption is set, as the reference for both rows. The clock does not move
    // during this test, so the caption is the only difference between the pictures.
    w.V_Video.CaptureFrame();
    const QImage plain = Load(Photo("plain.jpg"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("caption at %1,%2").arg(c.left).arg(c.top).toStdString());
        w.V_Video.SetCaptionLeft(c.left);
        w.V_Video.SetCaptionTop(c.top);
        w.V_Video.SetCaption("Date : 05 Mar 2007 Time : 02:30 PM");
        w.V_Video.SetFrameFileName(Photo("captioned.jpg"));
        w.V_Video.CaptureFrame();
        // Both caption areas hold 40 * 18 = 720 pixels, so the limit below is 20 * 720 = 14400: an
        // average change of more than 20 per pixel, summed over its three channels.
        const QImage captioned = Load(Photo("captioned.jpg"));
        // Letters change many pixels by a lot; JPEG noise alone stays far below.
        EXPECT_GT(DifferenceIn(plain, captioned, c.nearCaption), 20 * c.nearCaption.width() * c.nearCaption.height());
        // Exactly zero is possible despite the lossy format, because JPEG encodes small blocks
        // separately: equal pixels with equal settings decode equally, and the caption reaches no
        // block of this area.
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
    // Two null images compare equal as well, so this line alone does not prove that the files were
    // readable; the inequality below would fail in that case.
    EXPECT_EQ(captureAs("again.jpg"), first);
    clock.Advance(std::chrono::seconds(1));
    EXPECT_NE(captureAs("later.jpg"), first);
}

TEST_F(CaptureBoxTest, FrameFileNamesTheFormat)
{
    // The first two bytes tell the kinds apart: FF D8 opens a JPEG file, BM a bitmap. The upper
    // case rows show that the case of the extension does not matter, and the different base names
    // keep the rows apart on file systems that ignore case.
    struct Case {
        const char *name;
        QByteArray magic;
    } cases[] = {
        {"a.jpg", "\xFF\xD8"}, {"b.JPG", "\xFF\xD8"}, {"c.jpeg", "\xFF\xD8"}, {"d.bmp", "BM"}, {"e.BMP", "BM"}};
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

    // The rows run in order on one control, and the first must stay first, as it needs a control
    // that has never been connected.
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
             // Set up after Connect, so that the connection succeeds and only the grab fails. The
             // fault lives no longer than the step.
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
        // Besides the content of the old photo, this checks that a failed still leaves no partial
        // or temporary file next to it.
        EXPECT_EQ(FolderContents(), QStringList{"A123.jpg"});
        // The grab row ends connected, so each row is brought back to the disconnected state here;
        // for the others the call does nothing.
        w.V_Video.Disconnect();
    }
    EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
}

TEST_F(CaptureBoxTest, NoFrameFileNameRaises)
{
    // Connected first, since otherwise the call would raise NotConnected before the missing name
    // came into play.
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
    // The window has to be on screen for the rows to hide something that is showing. Each row
    // shows again what it hid, which leaves the next one the same start.
    w.Show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.V_Video.Connect(0);
        w.V_Video.SetPreview(true);
        c.hide();
        EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
        c.show();
        // Showing again does not reconnect: the caller has to call Connect, as the next pass of
        // the loop does.
        EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
    }
}

TEST_F(CaptureBoxTest, HiddenBeforeTheWindowShowsStillDisconnects)
{
    // The window is not shown first, so the disconnection cannot rest on the control having been
    // visible on screen.
    w.V_Video.Connect(0);
    w.V_Video.SetVisible(false);
    EXPECT_FALSE(w.V_Video.Visible());
    EXPECT_EQ(w.V_Video.DeviceIndex(), -1);
}

TEST(CaptureDeviceList, SimulatedDevicesComeFromTheirSections)
{
    // The variable is left unset, because a set one would win over the settings file written next.
    // The order of the names in that file becomes the order of the indexes: the door camera is 0,
    // the plain one 1.
    DeviceSettingScope setting(std::nullopt);
    ASSERT_TRUE(setting.WriteSettingsFile("[Capture]\nDevices = simulated:door, simulated\n"
                                          "[door]\nName = Door Camera\nVersion = 2.0\nSizes = 320x240 160x120\n"
                                          "Dialogs = display\nOverlay = yes\nPalettes = yes\n"));
    core::testing::FixedClock clock(Moment);
    CaptureWindow w;
    ASSERT_EQ(w.V_Video.DeviceCount(), 2);
    EXPECT_EQ(w.V_Video.DeviceName(0), "Door Camera");
    EXPECT_EQ(w.V_Video.DeviceVersion(0), "2.0");
    EXPECT_EQ(w.V_Video.DeviceName(1), "Simulated Camera");
    // Gathers the five answers so that they are compared in one go. Inside this test the name
    // hides capture::Capabilities.
    struct Capabilities {
        bool overlay, source, format, display, palettes;
        bool operator==(const Capabilities &) const = default;
    };
    const auto now = [&] {
        return Capabilities{w.V_Video.HasOverlay(), w.V_Video.HasVideoSourceDialog(), w.V_Video.HasVideoFormatDialog(),
                            w.V_Video.HasVideoDisplayDialog(), w.V_Video.DriverSuppliesPalettes()};
    };
    EXPECT_TRUE(now() == (Capabilities{false, false, false, false, false})); // none while disconnected
    w.V_Video.Connect(0);
    // The parentheses around the braces are needed: without them the preprocessor would split the
    // macro's argument at the commas.
    EXPECT_TRUE(now() == (Capabilities{true, false, false, true, true}));
    EXPECT_EQ(w.Shown(), SimulatedPicture(Moment, {320, 240}));
    EXPECT_EQ(ErrorOf([&] { w.V_Video.ShowVideoFormatDialog(); }), errors::NoDialog);
    // Connects straight from one device to the other, so the answers must be those of the new
    // device, with nothing kept from the door camera.
    w.V_Video.Connect(1);
    EXPECT_TRUE(now() == (Capabilities{false, true, true, false, false}));
    w.V_Video.Disconnect();
    EXPECT_EQ(ErrorOf([&] { w.V_Video.ShowVideoCompressionDialog(); }), errors::NotConnected);
}

TEST_F(CaptureBoxTest, ADeviceOpensOnceForEveryControlAndEachKeepsItsValues)
{
    CaptureWindow other;
    w.V_Video.Connect(0);
    {
        // Already open: a second control does not start it again.
        SimulatedFault fault(SimulatedFault::Step::Connect);
        // The fault would make a fresh start of the device raise ConnectFailed, so returning
        // normally proves that the running device was reused.
        other.V_Video.Connect(0);
    }
    EXPECT_EQ(other.V_Video.DeviceIndex(), 0);
    w.V_Video.SetPreview(true);
    other.V_Video.SetPreview(true);
    clock.Advance(std::chrono::milliseconds(500));
    EXPECT_EQ(w.Shown(), SimulatedPicture(Moment.addMSecs(500)));
    EXPECT_EQ(other.Shown(), w.Shown());

    w.V_Video.SetCaption("one");
    w.V_Video.SetLumFactor(40);
    w.V_Video.SetFrameFileName(Photo("one.jpg"));
    EXPECT_EQ(other.V_Video.Caption(), "");
    EXPECT_EQ(other.V_Video.LumFactor(), 10);
    EXPECT_EQ(other.V_Video.FrameFileName(), "");

    // Ends the connection of one control only. The clock then moves from 500 ms to a full second,
    // and the other window has to show the frame of that time.
    w.V_Video.Disconnect();
    clock.Advance(std::chrono::milliseconds(500));
    EXPECT_EQ(other.Shown(), SimulatedPicture(Moment.addSecs(1))); // still running for the other
    other.V_Video.Disconnect();
    {
        // Closed with its last control: the next connect starts it afresh.
        SimulatedFault fault(SimulatedFault::Step::Connect);
        // The same fault now does strike, which proves the device was really closed when its
        // second control let go.
        EXPECT_EQ(ErrorOf([&] { w.V_Video.Connect(0); }), errors::ConnectFailed);
    }
}

TEST_F(CaptureBoxTest, AFormatChosenInItsDialogResizesEveryControlOfTheDevice)
{
    CaptureWindow other;
    w.V_Video.SetAutoSize(true);
    int sizeChanges = 0, otherChanges = 0;
    w.V_Video.VideoSizeChanged = [&] { ++sizeChanges; };
    other.V_Video.VideoSizeChanged = [&] { ++otherChanges; };
    w.V_Video.Connect(0);
    other.V_Video.Connect(0);
    // Width and Height are in twips, 15 to a pixel here: 640 * 15 = 9600. The other control keeps
    // its 4800, which is 320 pixels, although it shows the same frames.
    EXPECT_EQ(w.V_Video.Width(), 640 * 15);
    EXPECT_EQ(w.V_Video.Height(), 480 * 15);
    EXPECT_EQ(other.V_Video.Width(), 4800); // without AutoSize the control keeps its place

    forms::testing::ScriptedWindows windows;
    // Registered before the dialog is opened, because the call that shows it is modal and returns
    // only once the handler has closed it. The cast is unchecked and relies on this name belonging
    // to a ChoiceDialog.
    windows.On("VideoFormatDialog", [](forms::Window &dialog) {
        auto &d = static_cast<ChoiceDialog &>(dialog);
        EXPECT_EQ(d.Caption(), "Video Format");
        EXPECT_EQ(d.cboChoice.Text(), "640 x 480");
        d.cboChoice.SetListIndex(1);
        forms::testing::Click(d.cmdOK);
    });
    w.Show();
    w.V_Video.ShowVideoFormatDialog();
    EXPECT_EQ(w.V_Video.Width(), 320 * 15);
    EXPECT_EQ(w.V_Video.Height(), 240 * 15);
    // One event came from the control's own Connect and one from the new format. The second
    // control's count is 2 as well, though the dialog was opened from the first.
    EXPECT_EQ(sizeChanges, 2);
    EXPECT_EQ(otherChanges, 2);
    // One frame period of the device, so that a frame in the new size reaches both windows before
    // their pictures are measured.
    clock.Advance(std::chrono::milliseconds(100));
    EXPECT_EQ(w.Shown().size(), QSize(320, 240));
    EXPECT_EQ(other.Shown().size(), QSize(320, 240));

    windows.On("VideoSourceDialog", [](forms::Window &dialog) {
        auto &d = static_cast<ChoiceDialog &>(dialog);
        EXPECT_EQ(d.cboChoice.Text(), "50");
        d.cboChoice.SetListIndex(8);
        forms::testing::Click(d.cmdOK);
    });
    w.V_Video.ShowVideoSourceDialog();
    // A bitmap keeps pixels exactly, so this still can be compared with the computed picture,
    // which a JPEG would not allow. The time is Moment plus the 100 ms advanced above, and 80 is
    // the value picked in the source dialog.
    w.V_Video.SetFrameFileName(Photo("bright.bmp"));
    w.V_Video.CaptureFrame();
    EXPECT_EQ(QImage(Photo("bright.bmp")).convertToFormat(QImage::Format_RGB32),
              SimulatedPicture(Moment.addMSecs(100), {320, 240}, 80));

    windows.On("VideoCompressionDialog", [](forms::Window &dialog) {
        auto &d = static_cast<ChoiceDialog &>(dialog);
        EXPECT_EQ(d.cboChoice.Text(), "70"); // 75 shows as the step below
        forms::testing::Click(d.cmdCancel);
    });
    w.V_Video.ShowVideoCompressionDialog();
    // Cancel must leave the 75 alone and not store the 70 that the list displayed for it.
    EXPECT_EQ(w.V_Video.CompressionQuality(), 75);
    EXPECT_EQ(windows.Shown(), QStringList({"VideoFormatDialog", "VideoSourceDialog", "VideoCompressionDialog"}));
}

TEST_F(CaptureBoxTest, ValuesItCannotUseAreRefusedAndTheOldOnesStay)
{
    // Most rows try a value just outside its range, such as 0 and 121 for a rate of 1 to 120. The
    // last column is the value the control starts with, which also pins down the defaults.
    struct Case {
        const char *what;
        std::function<void()> set;
        std::function<int()> read;
        int kept;
    } cases[] = {
        {"frame rate 0", [&] { w.V_Video.SetFrameRate(0); }, [&] { return w.V_Video.FrameRate(); }, 15},
        {"frame rate 121", [&] { w.V_Video.SetFrameRate(121); }, [&] { return w.V_Video.FrameRate(); }, 15},
        {"chrom factor 0", [&] { w.V_Video.SetChromFactor(0); }, [&] { return w.V_Video.ChromFactor(); }, 10},
        {"lum factor 101", [&] { w.V_Video.SetLumFactor(101); }, [&] { return w.V_Video.LumFactor(); }, 10},
        {"interval 999 ms", [&] { w.V_Video.SetInterval(999); }, [&] { return w.V_Video.Interval(); }, 30000},
        {"negative time limit", [&] { w.V_Video.SetTimeLimit(-1); }, [&] { return w.V_Video.TimeLimit(); }, 0},
        {"three channels", [&] { w.V_Video.SetAudioChannels(3); }, [&] { return w.V_Video.AudioChannels(); }, 1},
        {"12 bits", [&] { w.V_Video.SetAudioBitsPerSample(12); }, [&] { return w.V_Video.AudioBitsPerSample(); }, 8},
        {"7999 samples", [&] { w.V_Video.SetAudioSamplesPerSecond(7999); },
         [&] { return w.V_Video.AudioSamplesPerSecond(); }, 11025},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.set), errors::InvalidPropertyValue);
        EXPECT_EQ(c.read(), c.kept);
    }
    w.V_Video.SetFrameRate(120);
    w.V_Video.SetChromFactor(100);
    w.V_Video.SetLumFactor(1);
    w.V_Video.SetInterval(1000);
    // The limits themselves are accepted: 120 + 100 + 1 = 221. A refused value would have raised
    // an error at its own line.
    EXPECT_EQ(w.V_Video.FrameRate() + w.V_Video.ChromFactor() + w.V_Video.LumFactor(), 221);
    EXPECT_EQ(w.V_Video.Interval(), 1000);
}

TEST_F(CaptureBoxTest, AutoSaveWritesAStillEveryIntervalNumberedWithAutoIncrement)
{
    w.V_Video.SetFrameFileName(Photo("test.jpg"));
    w.V_Video.SetInterval(2000);
    w.V_Video.SetAutoSave(true);
    clock.Advance(std::chrono::seconds(3));
    EXPECT_TRUE(FolderContents().isEmpty()); // nothing while disconnected
    w.V_Video.Connect(0);
    // Switched on before the first interval has passed, so no still is written under the plain
    // name test.jpg.
    w.V_Video.SetAutoIncrement(true);
    // Holds two intervals of 2000 ms with 500 ms to spare, hence two files.
    clock.Advance(std::chrono::milliseconds(4500));
    EXPECT_EQ(FolderContents(), QStringList({"test0001.jpg", "test0002.jpg"}));
    w.V_Video.CaptureFrame();
    EXPECT_EQ(FolderContents().size(), 3);
    std::vector<long> messages;
    w.V_Video.CaptureMessage = [&](long number, const QString &) { messages.push_back(number); };
    // The folder in this name does not exist, so the next still fails. No caller is waiting for an
    // automatic still, which is why the error arrives as a CaptureMessage instead of being raised.
    w.V_Video.SetFrameFileName(Photo("missing/test.jpg"));
    // Exactly one interval, so one still falls due and one message is expected.
    clock.Advance(std::chrono::seconds(2));
    EXPECT_EQ(messages, std::vector<long>{errors::FileNotWritten});
    w.V_Video.SetAutoSave(false);
    // Time for two more stills, had the timer kept running; the count of messages must stay at 1.
    clock.Advance(std::chrono::seconds(4));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(CaptureBoxTest, ADeviceLostDuringPreviewSaysSoAndDisconnects)
{
    CaptureWindow other;
    std::vector<long> messages;
    w.V_Video.CaptureMessage = [&](long number, const QString &) { messages.push_back(number); };
    // Both handlers add to the same list, so two entries mean one message per control. This
    // control has no live view, which shows that the loss is reported without it too.
    other.V_Video.CaptureMessage = [&](long number, const QString &) { messages.push_back(number); };
    w.V_Video.Connect(0);
    other.V_Video.Connect(0);
    w.V_Video.SetPreview(true);
    UnplugSimulatedDevices();
    EXPECT_EQ(messages, (std::vector<long>{errors::DeviceLost, errors::DeviceLost}));
    EXPECT_LT(w.V_Video.DeviceIndex(), 0);
    EXPECT_LT(other.V_Video.DeviceIndex(), 0);
    // The loss leaves the control properly disconnected, so the error is NotConnected rather than
    // GrabFailed.
    EXPECT_EQ(ErrorOf([&] { w.V_Video.CaptureFrame(); }), errors::NotConnected);
    w.V_Video.Connect(0); // plugged in again
    EXPECT_EQ(w.V_Video.DeviceIndex(), 0);
}

} // namespace
} // namespace capture::testing
