// The capture control's stills and streams against the work underneath:
// a captioned 640x480 still against a bare encode of the same pixels by the
// JPEG library, and stream frames a second on one core.
#include "platform/capture/caption.h"
#include "platform/capture/device_catalog.h"
#include "platform/capture/frame_file.h"
#include "platform/capture/jpeg_encoder.h"
#include "platform/capture/simulated_device.h"
#include "platform/capture/stream_capture.h"
#include "platform/core/clock.h"

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QDateTime Moment(QDate(2026, 12, 17), QTime(10, 0));

QImage Picture()
{
    static const QImage picture = capture::SimulatedPicture(Moment).convertToFormat(QImage::Format_RGB888);
    return picture;
}

// The JPEG library alone, at the quality the control's default factors give.
void BM_BareJpegEncode(benchmark::State &state)
{
    const QImage rgb = Picture();
    for (auto _ : state) {
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char *out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &out, &size);
        info.image_width = JDIMENSION(rgb.width());
        info.image_height = JDIMENSION(rgb.height());
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 91, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        benchmark::DoNotOptimize(size);
        free(out);
    }
}
BENCHMARK(BM_BareJpegEncode);

// What CaptureFrame does with a frame: the caption drawn, the factors'
// tables, the file written whole and synced.
void BM_CaptionedStill(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("still.jpg");
    const QImage frame = capture::SimulatedPicture(Moment);
    for (auto _ : state) {
        QImage captioned = frame;
        capture::DrawCaption(captioned, "Date : 17 Dec 2026 Time : 10:00 AM", 5, 5);
        capture::WriteFrameFile(captioned, path, {});
    }
}
BENCHMARK(BM_CaptionedStill);

// The same without the file: caption and encode only.
void BM_CaptionedStillInMemory(benchmark::State &state)
{
    const QImage frame = capture::SimulatedPicture(Moment);
    for (auto _ : state) {
        QImage captioned = frame;
        capture::DrawCaption(captioned, "Date : 17 Dec 2026 Time : 10:00 AM", 5, 5);
        benchmark::DoNotOptimize(capture::EncodeJpeg(captioned, {}));
    }
}
BENCHMARK(BM_CaptionedStillInMemory);

// Stream frames a second: one simulated device drawing, encoding and muxing
// 640x480 frames with 11 kHz sound, as fast as one core does it.
void BM_StreamFrames(benchmark::State &state)
{
    QTemporaryDir folder;
    core::testing::FixedClock clock(Moment);
    const capture::DeviceEntry entry = capture::SimulatedDeviceEntry();
    const std::unique_ptr<capture::Device> device = entry.create();
    const capture::StreamSettings settings{folder.filePath("clip.avi"), 30, 0, capture::AudioFormat{}, 75};
    capture::StreamCapture capture(*device, settings, [](long, const QString &) {});
    for (auto _ : state)
        clock.Advance(std::chrono::milliseconds(1000 / 30));
    capture.Stop();
    state.counters["frames_per_second"] = benchmark::Counter(double(capture.Counters().totalFrames),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamFrames)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
