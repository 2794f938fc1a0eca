/*
 * Produces synthetic camera frames. Render draws a picture that depends only on the frame number
 * and the size, and Capture scales it by exposure and colour gains. RawFrame then meters the
 * captured picture, puts the means into a header and hands both to the encoder chosen by width.
 * The statistics therefore reflect the exposure and gains already applied.
 */
#include "camera/driver/pipeline/scene.h"

#include <algorithm>
#include <cmath>

#include "camera/driver/pipeline/tables.h"

namespace rvcam::pipeline {

// The cast comes first so that the product and the division are done in floating point; the factor
// is 1 when lines times gain equals UnitExposure.
double SensorExposure::Factor() const { return static_cast<double>(Lines()) * Gain() / UnitExposure; }

Picture Scene::Render(uint32_t frame) const
{
    Picture p(width_, height_);
    // Six colour bars over a grey ramp, a fine checker patch for the edge
    // paths, and a bright square drifting right one pixel a frame.
    static constexpr uint8_t Bars[6][3] = {{200, 60, 50},  {60, 180, 60},  {50, 70, 200},
                                           {200, 190, 60}, {70, 180, 190}, {180, 70, 170}};
    const int square = std::max(4, height_ / 6);
    // The width must exceed the square's side, as their difference is the modulus. At 352 x 288
    // the side is 48, so the position runs from 0 to 303 and the square never crosses the right
    // edge.
    const int squareX = static_cast<int>(frame % static_cast<uint32_t>(width_ - square));
    const int squareY = height_ / 2;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            uint8_t rgb[3];
            if (y < height_ / 3) {
                // x stays below the width, so the index stays within 0 to 5.
                const auto *bar = Bars[x * 6 / width_];
                std::copy(bar, bar + 3, rgb);
            } else if (x >= width_ * 3 / 4 && y >= height_ * 3 / 4) {
                const uint8_t v = ((x / 2 + y / 2) & 1) != 0 ? 220 : 30;
                rgb[0] = rgb[1] = rgb[2] = v;
            } else {
                const uint8_t v = static_cast<uint8_t>(40 + 160 * x / width_);
                rgb[0] = v;
                rgb[1] = v;
                rgb[2] = static_cast<uint8_t>(std::min(255, v + 20));
            }
            // Drawn last, so the square covers whatever lies beneath it.
            if (x >= squareX && x < squareX + square && y >= squareY && y < squareY + square)
                rgb[0] = rgb[1] = rgb[2] = 240;
            for (int c = 0; c < 3; ++c)
                p.At(x, y, static_cast<Channel>(c)) = rgb[c];
        }
    }
    return p;
}

Picture Scene::Capture(uint32_t frame, const SensorExposure &exposure, const ColourGains &gains) const
{
    Picture p = Render(frame);
    const double factor = exposure.Factor();
    // Gains count relative to neutral: at neutral gains red and blue scale exactly as green does,
    // by the exposure factor alone.
    const double red = factor * gains.red / ColourGains::NeutralRed;
    const double blue = factor * gains.blue / ColourGains::NeutralBlue;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            for (const auto &[channel, scale] :
                 {std::pair(Red, red), std::pair(Green, factor), std::pair(Blue, blue)}) {
                uint8_t &v = p.At(x, y, channel);
                // Channels clip separately, so overexposure shifts colours: at a scale of 1.5, 200
                // stops at 255 while 60 becomes 90.
                v = Clamp8(static_cast<int>(std::lround(v * scale)));
            }
        }
    }
    return p;
}

namespace {

WindowStatistics MeterWindow(const Picture &p, int x0, int y0, int x1, int y1)
{
    long sums[4] = {};
    long counts[4] = {};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Green is split by row parity into slots 0 and 3; red and blue use slots 1 and 2 on
            // each row.
            const int greenSlot = (y & 1) == 0 ? 0 : 3;
            sums[greenSlot] += p.At(x, y, Green);
            ++counts[greenSlot];
            sums[1] += p.At(x, y, Red);
            sums[2] += p.At(x, y, Blue);
            ++counts[1];
            ++counts[2];
        }
    }
    // A slot without samples, such as slot 3 in a window of one even row, yields 0 instead of
    // dividing by zero.
    auto mean = [&](int i) { return static_cast<uint8_t>(counts[i] == 0 ? 0 : sums[i] / counts[i]); };
    return {mean(0), mean(1), mean(2), mean(3)};
}

}

FrameStatistics Meter(const Picture &p)
{
    // The centre window comes first, then the whole picture. At 352 x 288 the centre spans columns
    // 88 to 263 and rows 72 to 215.
    return {MeterWindow(p, p.width / 4, p.height / 4, p.width * 3 / 4, p.height * 3 / 4),
            MeterWindow(p, 0, 0, p.width, p.height)};
}

FrameHeader MakeHeader(uint8_t frameNumber, const FrameStatistics &statistics, uint8_t flags)
{
    // Zeroed first, so header bytes not written below are 0.
    FrameHeader h{};
    h[HeaderFlags] = flags;
    h[HeaderFrameNumber] = frameNumber;
    WriteStatistics(std::span<uint8_t, 8>(h.data() + HeaderStatistics, 8), statistics);
    return h;
}

std::vector<uint8_t> RawFrame(const Picture &captured, uint8_t frameNumber, EncoderC &mosaicEncoder, int mode,
                              uint8_t flags)
{
    const FrameHeader header = MakeHeader(frameNumber, Meter(captured), flags);
    // Width alone decides; `mode` and `mosaicEncoder` matter only for widths other than 176 and
    // 160.
    if (captured.width == 176)
        return EncodeA(captured, header);
    if (captured.width == 160)
        return EncodeB(captured, header);
    return mosaicEncoder.Encode(captured, header, mode);
}

}
