#pragma once

#include "platform/capture/device.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace capture {

// A stream file: Motion-JPEG video at a fixed frame rate and, when asked,
// PCM sound, in an AVI file, interleaved by time. The file is written where
// it is named; Close (or the destructor) completes its index, so a file
// whose capture stopped early is still whole and readable. Every failure
// raises core::RuntimeError errors::FileNotWritten; a file that cannot be
// started is not left behind.
//
// Not copyable; one writer a file.
class AviWriter {
public:
    // Raises for a name that does not end ".avi" (in any case), a folder
    // that is missing or refuses the file, or a muxer that will not start.
    AviWriter(const QString &path, const QSize &frameSize, int framesPerSecond,
              const std::optional<AudioFormat> &audio);
    ~AviWriter();
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;

    // One video frame, a JPEG picture of the frame size, after the last.
    void WriteFrame(const QByteArray &jpeg);
    // Samples after the last, in the writer's audio format; nothing without one.
    void WriteAudio(const QByteArray &pcm);
    // Completes the file; later calls do nothing.
    void Close();

    qint64 FramesWritten() const { return frames_; }
    qint64 SamplesWritten() const { return samples_; }

private:
    struct Muxer;
    [[noreturn]] void Fail(const QString &why);

    QString path_;
    std::unique_ptr<Muxer> muxer_;
    std::optional<AudioFormat> audio_;
    int framesPerSecond_;
    qint64 frames_ = 0;
    qint64 samples_ = 0;
};

} // namespace capture
