/*
 * Runs stream captures through the capture control against the simulated camera and checks
 * counters, statuses and the finished AVI file. Time comes from a fixed clock that the tests
 * advance, so frame and sample counts are exact. The fixture records statuses and messages through
 * the control's handlers, and Probe reads the file back with ffprobe. Captures that block their
 * caller are driven by an action queued with Meanwhile before the start.
 */
#include "platform/capture/capture_box.h"

#include "platform/capture/capture_test_support.h"
#include "platform/capture/errors.h"
#include "platform/capture/simulated_device.h"
#include "platform/core/clock.h"
#include "platform/core/testing/error_of.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

namespace capture::testing {
namespace {

using core::testing::ErrorOf;

const QDateTime Moment(QDate(2007, 3, 5), QTime(14, 30, 0));

// What ffprobe reads of a file: "key=value" per stream entry, in order.
QStringList Probe(const QString &path)
{
#ifdef CALVANE_FFPROBE
    QProcess probe;
    // Counting frames makes ffprobe read the streams through, so the number comes from the content
    // and not from a header field.
    probe.start(CALVANE_FFPROBE, {"-v", "error", "-count_frames", "-show_entries",
                                  "stream=codec_name,r_frame_rate,nb_read_frames,sample_rate,channels,"
                                  "bits_per_sample",
                                  "-of", "default=noprint_wrappers=1", path});
    probe.waitForFinished(30000);
    return QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
#else
    Q_UNUSED(path);
    return {};
#endif
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef CALVANE_FFPROBE
        // A skip in SetUp also keeps the test body from running, so Probe's empty list is never
        // compared.
        GTEST_SKIP() << "ffprobe is not installed to read the stream files back";
#endif
        Box().SetStreamFileName(File("clip.avi"));
        Box().CaptureStatus = [this](long status, const QString &text) {
            statuses.push_back(status);
            lastStatus = text;
        };
        Box().CaptureMessage = [this](long number, const QString &) { messages.push_back(number); };
        Box().Connect(0);
    }
    CaptureBox &Box() { return w.V_Video; }
    QString File(const QString &name) const { return folder.filePath(name); }
    QStringList Files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    // Runs once the window thread is back in its event loop, as a user's
    // action during a capture without background capture does.
    static void Meanwhile(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }
    long Count(long status) const { return long(std::count(statuses.begin(), statuses.end(), status)); }

    // The device setting, clock and folder are declared before the window, so they exist when it
    // is built and are destroyed after it.
    DeviceSettingScope setting{"simulated"};
    core::testing::FixedClock clock{Moment};
    QTemporaryDir folder;
    CaptureWindow w;
    std::vector<long> statuses;
    std::vector<long> messages;
    QString lastStatus;
};

TEST_F(StreamTest, ABackgroundCaptureWithATimeLimitHoldsExactlyItsFramesAndSamples)
{
    Box().SetFrameRate(15);
    Box().SetTimeLimit(2);
    Box().SetCaptureAudio(true);
    Box().SetAudioChannels(2);
    Box().SetAudioBitsPerSample(16);
    Box().SetAudioSamplesPerSecond(22050);
    Box().StartStreamCapture();
    EXPECT_TRUE(Box().Capturing());
    EXPECT_EQ(ErrorOf([&] { Box().StartStreamCapture(); }), errors::CaptureRunning);
    // Passes come every 1000 / 15 = 66 ms, so the last one within this second is at 990 ms, where
    // 990 * 15 / 1000 + 1 gives 15 frames. Frame 15, due at 1000 ms, waits for the next pass.
    clock.Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(Box().TotalFrames(), 15);
    EXPECT_GT(Count(StatusVideoStatistics), 0);
    EXPECT_EQ(Count(StatusCaptureEnd), 0);
    // Goes to 2.5 seconds, past the limit. The first pass after 2 seconds is at 2046 ms, yet
    // frames, samples and capture time are all cut to the limit.
    clock.Advance(std::chrono::milliseconds(1500));
    EXPECT_FALSE(Box().Capturing());
    EXPECT_EQ(statuses.back(), StatusCaptureEnd);
    EXPECT_EQ(Count(StatusCaptureEnd), 1);
    EXPECT_EQ(lastStatus, "Capture end: 30 frames (0 dropped) 2.000 sec.");
    EXPECT_EQ(Box().TotalFrames(), 30);
    EXPECT_EQ(Box().FramesDropped(), 0);
    // A sample counts once for both channels: 2 seconds * 22050.
    EXPECT_EQ(Box().TotalSamples(), 44100);
    EXPECT_EQ(Box().CaptureTime(), 2000);
    // The video stream, then the sound (whose packets ffprobe counts as frames).
    EXPECT_EQ(Probe(File("clip.avi")).mid(0, 7),
              QStringList({"codec_name=mjpeg", "r_frame_rate=15/1", "nb_read_frames=30", "codec_name=pcm_s16le",
                           "sample_rate=22050", "channels=2", "bits_per_sample=16"}));
}

TEST_F(StreamTest, WithoutBackgroundCaptureTheCallLastsAsLongAsTheCapture)
{
    Box().SetBackgroundCapture(false);
    Box().SetFrameRate(10);
    Box().SetTimeLimit(3);
    Box().SetCaptureAudio(true); // 11025 samples a second, 8 bits, mono
    // Has to be queued before the start, because StartStreamCapture does not return until the
    // capture ends. Four seconds carry the clock past the limit of three.
    Meanwhile([&] { clock.Advance(std::chrono::seconds(4)); });
    Box().StartStreamCapture();
    EXPECT_FALSE(Box().Capturing());
    EXPECT_EQ(Box().TotalFrames(), 30);
    // 3 seconds * 11025 samples.
    EXPECT_EQ(Box().TotalSamples(), 33075);
    const QStringList probed = Probe(File("clip.avi"));
    EXPECT_TRUE(probed.contains("nb_read_frames=30"));
    EXPECT_TRUE(probed.contains("codec_name=pcm_u8"));
    EXPECT_TRUE(probed.contains("sample_rate=11025"));
    EXPECT_TRUE(probed.contains("channels=1"));
}

TEST_F(StreamTest, WithNeitherBackgroundNorTimeLimitEscapeOrStopEndsIt)
{
    struct Case {
        const char *what;
        std::function<void()> end;
    } cases[] = {
        {"Escape",
         [&] {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             // The key goes to the window, not to the control, so this also covers the way from
             // one to the other.
             QCoreApplication::sendEvent(&w, &escape);
         }},
        {"the stop of a handler", [&] { Box().StopStreamCapture(); }},
    };
    Box().SetBackgroundCapture(false);
    Box().SetFrameRate(10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Meanwhile([&] {
            clock.Advance(std::chrono::milliseconds(1500));
            c.end();
        });
        // Both cases use the same file name and expect 16 frames, so the second capture must
        // replace the first file and count from zero.
        Box().StartStreamCapture();
        EXPECT_FALSE(Box().Capturing());
        EXPECT_EQ(Box().TotalFrames(), 16); // frames 0 .. 15 are due by 1.5 s
        EXPECT_EQ(Box().CaptureTime(), 1500);
        EXPECT_TRUE(Probe(File("clip.avi")).contains("nb_read_frames=16"));
    }
}

TEST_F(StreamTest, AStatusHandlerCanEndTheCapture)
{
    // Replaces the fixture's handler, so it has to record the statuses itself.
    Box().CaptureStatus = [this](long status, const QString &) {
        statuses.push_back(status);
        if (status == StatusVideoStatistics && Box().TotalFrames() >= 5)
            Box().StopStreamCapture();
    };
    Box().StartStreamCapture();
    clock.Advance(std::chrono::seconds(2));
    // The clock still had time to run after the fifth frame; a timer left going would have raised
    // the count.
    EXPECT_FALSE(Box().Capturing());
    EXPECT_EQ(Box().TotalFrames(), 5);
    EXPECT_EQ(statuses.back(), StatusCaptureEnd);
}

TEST_F(StreamTest, AFileThatCannotBeWrittenGivesAnErrorAndNoFile)
{
    const QString plain = File("plain");
    // Creates an ordinary file, so that a path beneath it cannot be opened.
    QFile(plain).open(QIODevice::WriteOnly);
    // The names include a folder that does not exist, a file used as a folder, and an ending other
    // than avi.
    for (const QString &name : {File("missing/clip.avi"), File("plain/clip.avi"), File("clip.pic"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        Box().SetStreamFileName(name);
        EXPECT_EQ(ErrorOf([&] { Box().StartStreamCapture(); }), errors::FileNotWritten);
        EXPECT_FALSE(Box().Capturing());
        // The listing shows that a failed start leaves no partial file behind.
        EXPECT_EQ(Files(), QStringList{"plain"});
    }
    Box().Disconnect();
    // The last failing file name is still set, so this error also shows that the connection is
    // checked before the file.
    EXPECT_EQ(ErrorOf([&] { Box().StartStreamCapture(); }), errors::NotConnected);
}

TEST_F(StreamTest, ADeviceLostDuringACaptureLeavesAReadableFileOfTheFramesSoFar)
{
    Box().SetFrameRate(10);
    Box().SetCaptureAudio(true);
    Box().StartStreamCapture();
    // The pass at 900 ms has written frame 9, the tenth, and no other falls due by 950 ms. The
    // count is therefore 10 although the loss writes nothing more.
    clock.Advance(std::chrono::milliseconds(950));
    UnplugSimulatedDevices();
    // The loss is reported exactly once.
    EXPECT_EQ(messages, std::vector<long>{errors::DeviceLost});
    EXPECT_LT(Box().DeviceIndex(), 0);
    EXPECT_FALSE(Box().Capturing());
    EXPECT_EQ(statuses.back(), StatusCaptureEnd);
    EXPECT_EQ(Box().TotalFrames(), 10);
    const QStringList probed = Probe(File("clip.avi"));
    EXPECT_TRUE(probed.contains("nb_read_frames=10"));
    EXPECT_TRUE(probed.contains("codec_name=pcm_u8"));
}

TEST_F(StreamTest, DisconnectingEndsTheCaptureWithAWholeFile)
{
    Box().StartStreamCapture();
    // The last timer pass is at 396 ms and leaves 6 frames. The seventh, due at 400 ms, gets in
    // only if disconnecting writes what is due before it closes the file.
    clock.Advance(std::chrono::milliseconds(400));
    Box().Disconnect();
    EXPECT_FALSE(Box().Capturing());
    EXPECT_EQ(Box().TotalFrames(), 7); // 15 a second: frames 0 .. 6 by 0.4 s
    EXPECT_TRUE(Probe(File("clip.avi")).contains("nb_read_frames=7"));
}

} // namespace
} // namespace capture::testing
