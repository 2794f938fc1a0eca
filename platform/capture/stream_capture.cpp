/*
 * Turns elapsed clock time into the frames and samples an AVI file should hold by then, and writes
 * the difference from what it already has. The constructor opens the file and writes frame 0, then
 * each timer pass calls WriteDue, and counters_ carries the progress between passes. A pass at the
 * time limit, a write error, Stop and Lose all go through Finish, which closes the file and
 * reports the end once.
 */
#include "platform/capture/stream_capture.h"

#include "platform/capture/errors.h"
#include "platform/capture/jpeg_encoder.h"
#include "platform/core/runtime_error.h"

#include <algorithm>

namespace capture {

namespace {

JpegSettings FrameSettings(int quality)
{
    // Quality runs against the factor: 1 gives HighestFactor, and each step up lowers it by one.
    const int factor = HighestFactor + 1 - quality;
    return {factor, factor, false};
}

} // namespace

StreamCapture::StreamCapture(Device &device, const StreamSettings &settings, Status status)
    : device_(device), settings_(settings), status_(std::move(status)), start_(core::Now())
{
    writer_ = std::make_unique<AviWriter>(settings.fileName, device.FrameSize(), settings.framesPerSecond,
                                          settings.audio);
    WriteDue(0);
    // A pass a little more often than a frame falls due keeps every frame within one period.
    timer_.Start(std::chrono::milliseconds(std::max(1, 1000 / settings.framesPerSecond)));
}

StreamCapture::~StreamCapture() = default;

void StreamCapture::WriteDue(qint64 elapsed)
{
    // The 64-bit copies keep the products with milliseconds and sample rates from overflowing.
    const qint64 rate = settings_.framesPerSecond;
    const qint64 limit = settings_.timeLimitSeconds;
    // Frames 0 .. due-1 fall due by now; with a limit, none at or past it.
    qint64 due = elapsed * rate / 1000 + 1;
    if (limit > 0)
        due = std::min(due, limit * rate);
    // At 10 frames a second and 1500 ms, 16 frames are due; with 14 written, two are owed.
    const qint64 owed = due - counters_.totalFrames;
    if (owed > 0) {
        QString why;
        // One grab serves the whole pass. If three frames are owed, the picture is written three
        // times and two count as dropped; if the grab fails, all three do. Before any picture has
        // arrived nothing is written, and the frames stay owed to the next pass.
        const QImage picture = device_.Grab(why);
        if (!picture.isNull())
            lastFrame_ = EncodeJpeg(picture, FrameSettings(settings_.quality));
        // Without a new picture the last one stands in, as a dropped frame.
        for (qint64 i = 0; i < owed && !lastFrame_.isEmpty(); ++i) {
            writer_->WriteFrame(lastFrame_);
            ++counters_.totalFrames;
            if (i + 1 < owed || picture.isNull())
                ++counters_.framesDropped;
        }
    }
    if (settings_.audio) {
        const AudioFormat &format = *settings_.audio;
        qint64 samples = elapsed * format.samplesPerSecond / 1000;
        if (limit > 0)
            samples = std::min(samples, limit * format.samplesPerSecond);
        // Only the samples since the last pass are written, and the total is set from the elapsed
        // time, so rounding does not build up.
        if (samples > counters_.totalSamples) {
            if (device_.HasAudio())
                writer_->WriteAudio(device_.Audio(format, counters_.totalSamples, samples - counters_.totalSamples));
            else
                // A device without a microphone records silence.
                writer_->WriteAudio(QByteArray(int((samples - counters_.totalSamples) * format.BytesPerSample()),
                                               format.bitsPerSample == 8 ? char(0x80) : char(0)));
            counters_.totalSamples = long(samples);
        }
    }
    counters_.captureTime = long(limit > 0 ? std::min(elapsed, limit * 1000) : elapsed);
}

void StreamCapture::Pass()
{
    if (!running_)
        return;
    const qint64 elapsed = start_.msecsTo(core::Now());
    try {
        WriteDue(elapsed);
    } catch (const core::RuntimeError &e) {
        return Finish(e.Description());
    }
    // Checked after WriteDue, so the last frames and samples before the limit are in the file.
    if (settings_.timeLimitSeconds > 0 && elapsed >= qint64(settings_.timeLimitSeconds) * 1000)
        return Finish({});
    status_(StatusVideoStatistics, "Captured " + Statistics());
}

void StreamCapture::Stop()
{
    if (!running_)
        return;
    QString failure;
    try {
        WriteDue(start_.msecsTo(core::Now()));
    } catch (const core::RuntimeError &e) {
        // The error is kept rather than thrown, so the file is still closed and the end still
        // reported.
        failure = e.Description();
    }
    Finish(failure);
}

void StreamCapture::Lose()
{
    // Skips the final WriteDue that Stop makes, as that would call the device.
    if (running_)
        Finish({});
}

void StreamCapture::Finish(QString failure)
{
    // Cleared before the handlers run, so a Stop or Lose called from one of them returns at once.
    running_ = false;
    timer_.Stop();
    try {
        writer_->Close();
    } catch (const core::RuntimeError &e) {
        // The first failure is the one reported; an error on closing does not replace it.
        if (failure.isEmpty())
            failure = e.Description();
    }
    // Copies: either handler may end this capture's life.
    const auto ended = Ended;
    const auto status = status_;
    const QString text = "Capture end: " + Statistics();
    if (ended)
        ended(failure);
    // Uses locals only, since the call to ended may have destroyed this object.
    status(StatusCaptureEnd, text);
}

QString StreamCapture::Statistics() const
{
    return QString("%1 frames (%2 dropped) %3.%4 sec.")
        .arg(counters_.totalFrames)
        .arg(counters_.framesDropped)
        .arg(counters_.captureTime / 1000)
        .arg(counters_.captureTime % 1000, 3, 10, QChar('0'));
}

} // namespace capture
