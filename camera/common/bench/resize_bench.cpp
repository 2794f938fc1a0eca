// ResizeDib against Qt's smooth scaling, both from the camera's frame size
// to VGA.

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstring>

#include "camera/common/dib.h"

namespace {

using namespace rvcam::common;

// The first term alone repeats every 256 bytes; the second shifts it by one every 512. Byte 0 is 0
// and byte 512 is 1.
void FillPattern(BYTE *bits, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        bits[i] = static_cast<BYTE>(i * 31 + (i >> 9));
}

void ResizeDib352x288To640x480(benchmark::State &state)
{
    HGLOBAL source = CreatePackedDib(352, 288, 24, 0, 0);
    // 304128 is 352 * 3 * 288. A row of 1056 bytes is already a multiple of 4, so no padding is
    // added.
    FillPattern(GetDibBits(win32::GlobalLock(source)), 304128);
    win32::GlobalUnlock(source);
    for (auto _ : state) {
        HGLOBAL result = ResizeDib(source, 640, 480);
        benchmark::DoNotOptimize(result);
        // Freed inside the loop, so the time includes it, as it does the release of the QImage
        // result below.
        win32::GlobalFree(result);
    }
    win32::GlobalFree(source);
}
BENCHMARK(ResizeDib352x288To640x480);

void QImageScaled352x288To640x480(benchmark::State &state)
{
    QImage source(352, 288, QImage::Format_RGB888);
    FillPattern(source.bits(), source.sizeInBytes());
    for (auto _ : state) {
        QImage result = source.scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(result.constBits());
    }
}
BENCHMARK(QImageScaled352x288To640x480);

} // namespace
