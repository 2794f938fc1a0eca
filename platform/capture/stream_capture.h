#pragma once

#include "platform/capture/avi_writer.h"
#include "platform/capture/device.h"
#include "platform/core/clock.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace capture {

// The control's stream statuses, as the platform's capture status
// identifiers number them.
inline constexpr long StatusCaptureEnd = 301;
inline constexpr long StatusVideoStatistics = 510;

struct StreamSettings {
    QString fileName;
    int framesPerSecond = 15;
    int timeLimitSeconds = 0;         // 0: until stopped
    std::optional<AudioFormat> audio; // none: no sound
    int quality = 75;                 // of each frame's JPEG picture, 1 to 100
};

struct StreamCounters {
    long totalFrames = 0;
    long framesDropped = 0; // frames written as a copy of a later picture, the device being late
    long totalSamples = 0;
    long captureTime = 0; // ms
};

// One stream capture from a device into an AVI file, timed on the desk's
// clock: frame n is due n / rate seconds after the start, sample k after
// k / rate; a capture with a time limit holds exactly limit * rate frames
// and limit * samples-per-second samples. Frames and sound are written as
// the clock reaches them; each pass reports StatusVideoStatistics, the end
// StatusCaptureEnd, both through status, as the last thing each pass does
// (a status handler may stop the capture or start another).
//
// States: running (from construction) -> ended (Stop, the time limit, or
// Lose); the counters describe the capture in either state.
class StreamCapture {
public:
    using Status = std::function<void(long status, const QString &text)>;

    // Opens the file and writes frame 0. Raises what AviWriter raises.
    StreamCapture(Device &device, const StreamSettings &settings, Status status);
    ~StreamCapture();
    StreamCapture(const StreamCapture &) = delete;
    StreamCapture &operator=(const StreamCapture &) = delete;

    bool Running() const { return running_; }
    const StreamCounters &Counters() const { return counters_; }

    // Writes what is due now, completes the file and reports the end.
    // Nothing when the capture has ended.
    void Stop();
    // The device went away: the file is completed with what it has, without
    // asking the device for more.
    void Lose();

    // Called once when the capture ends, whichever way, just before the end
    // status; failure names what stopped the file being written, if anything.
    std::function<void(const QString &failure)> Ended;

private:
    void Pass();
    // Writes the frames and samples due at elapsed ms.
    void WriteDue(qint64 elapsed);
    void Finish(QString failure);
    QString Statistics() const;

    Device &device_;
    StreamSettings settings_;
    Status status_;
    std::unique_ptr<AviWriter> writer_;
    QDateTime start_;
    StreamCounters counters_;
    QByteArray lastFrame_;
    bool running_ = true;
    core::ClockTimer timer_{[this] { Pass(); }};
};

} // namespace capture
