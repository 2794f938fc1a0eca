/*
 * Wraps ready-made JPEG pictures and PCM samples into an AVI file through libavformat, encoding
 * nothing itself. The constructor describes the streams and writes the header, the write methods
 * stamp their packets from running counts of frames and samples, and Close writes the trailer. A
 * set muxer_ means the file is open: Close and Fail both drop it, after which further writes
 * return without doing anything.
 */
#include "platform/capture/avi_writer.h"

#include "platform/capture/errors.h"
#include "platform/core/runtime_error.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace capture {

// Owns the format context, the output handle and the one packet that the writes reuse; the two
// stream pointers belong to the context and go with it.
struct AviWriter::Muxer {
    AVFormatContext *format = nullptr;
    AVStream *video = nullptr;
    AVStream *audio = nullptr;
    AVPacket *packet = nullptr;
    bool headerWritten = false;

    ~Muxer()
    {
        av_packet_free(&packet);
        if (format) {
            // Freeing the context does not close the output, and the handle is reached through the
            // context, so it is closed first.
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

namespace {

QString Why(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

AviWriter::AviWriter(const QString &path, const QSize &frameSize, int framesPerSecond,
                     const std::optional<AudioFormat> &audio)
    : path_(path), muxer_(std::make_unique<Muxer>()), audio_(audio), framesPerSecond_(framesPerSecond)
{
    if (!path.endsWith(".avi", Qt::CaseInsensitive))
        throw core::RuntimeError(errors::FileNotWritten,
                                 "Cannot write the stream file " + path + ": streams of this kind cannot be written");
    const QByteArray name = QFile::encodeName(path);
    if (avformat_alloc_output_context2(&muxer_->format, nullptr, "avi", name.constData()) < 0 || !muxer_->format)
        Fail("the AVI muxer is missing");
    muxer_->packet = av_packet_alloc();

    AVStream *video = muxer_->video = avformat_new_stream(muxer_->format, nullptr);
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    video->codecpar->codec_tag = MKTAG('M', 'J', 'P', 'G');
    video->codecpar->width = frameSize.width();
    video->codecpar->height = frameSize.height();
    video->codecpar->format = AV_PIX_FMT_YUVJ420P;
    // One tick a frame is a request: writing the header may set another time base, which is why
    // the writes rescale their timestamps.
    video->time_base = AVRational{1, framesPerSecond};
    video->avg_frame_rate = AVRational{framesPerSecond, 1};
    video->r_frame_rate = AVRational{framesPerSecond, 1};

    if (audio) {
        AVStream *sound = muxer_->audio = avformat_new_stream(muxer_->format, nullptr);
        sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        sound->codecpar->codec_id = audio->bitsPerSample == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
        sound->codecpar->sample_rate = audio->samplesPerSecond;
        av_channel_layout_default(&sound->codecpar->ch_layout, audio->channels);
        sound->codecpar->bits_per_coded_sample = audio->bitsPerSample;
        sound->codecpar->block_align = audio->BytesPerSample();
        sound->codecpar->bit_rate = qint64(audio->samplesPerSecond) * audio->BytesPerSample() * 8;
        sound->time_base = AVRational{1, audio->samplesPerSecond};
    }

    // A throw in the constructor skips ~AviWriter, but muxer_ is a finished member by then and its
    // destructor releases what was opened.
    if (const int code = avio_open(&muxer_->format->pb, name.constData(), AVIO_FLAG_WRITE); code < 0)
        throw core::RuntimeError(errors::FileNotWritten, "Cannot write the stream file " + path + ": " + Why(code));
    if (const int code = avformat_write_header(muxer_->format, nullptr); code < 0)
        Fail(Why(code));
    // From here on Fail leaves the file in place, since it may hold recorded frames.
    muxer_->headerWritten = true;
}

AviWriter::~AviWriter()
{
    try {
        Close();
    } catch (const core::RuntimeError &) {
        // A file that cannot be completed stays as far as it got.
    }
}

void AviWriter::Fail(const QString &why)
{
    // A file that never got going is not left behind.
    const bool started = muxer_ && muxer_->headerWritten;
    // The state was read first because this drops it, and the file is closed before it is removed.
    muxer_.reset();
    if (!started)
        QFile::remove(path_);
    throw core::RuntimeError(errors::FileNotWritten, "Cannot write the stream file " + path_ + ": " + why);
}

void AviWriter::WriteFrame(const QByteArray &jpeg)
{
    if (!muxer_)
        return;
    AVPacket *packet = muxer_->packet;
    if (av_new_packet(packet, int(jpeg.size())) < 0)
        Fail("out of memory");
    memcpy(packet->data, jpeg.constData(), size_t(jpeg.size()));
    packet->stream_index = muxer_->video->index;
    packet->pts = packet->dts = frames_;
    packet->duration = 1;
    packet->flags |= AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(packet, AVRational{1, framesPerSecond_}, muxer_->video->time_base);
    // This takes over the packet's data and leaves the packet blank for the next write. The count
    // below moves only once the frame is accepted.
    if (const int code = av_interleaved_write_frame(muxer_->format, packet); code < 0)
        Fail(Why(code));
    ++frames_;
}

void AviWriter::WriteAudio(const QByteArray &pcm)
{
    if (!muxer_ || !audio_ || pcm.isEmpty())
        return;
    // Timestamps count samples, not bytes: 4000 bytes at 2 bytes a sample last 2000 ticks. The
    // data should hold whole samples, as the division drops a remainder.
    const qint64 count = pcm.size() / audio_->BytesPerSample();
    AVPacket *packet = muxer_->packet;
    if (av_new_packet(packet, int(pcm.size())) < 0)
        Fail("out of memory");
    memcpy(packet->data, pcm.constData(), size_t(pcm.size()));
    packet->stream_index = muxer_->audio->index;
    packet->pts = packet->dts = samples_;
    packet->duration = count;
    packet->flags |= AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(packet, AVRational{1, audio_->samplesPerSecond}, muxer_->audio->time_base);
    if (const int code = av_interleaved_write_frame(muxer_->format, packet); code < 0)
        Fail(Why(code));
    samples_ += count;
}

void AviWriter::Close()
{
    if (!muxer_)
        return;
    const int code = av_write_trailer(muxer_->format);
    // Dropped before the code is checked, so that a failed trailer still closes the file and a
    // second Close returns at once.
    muxer_.reset();
    if (code < 0)
        throw core::RuntimeError(errors::FileNotWritten, "Cannot complete the stream file " + path_ + ": " + Why(code));
}

} // namespace capture
