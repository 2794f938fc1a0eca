/*
 * Finishes a small frame that is already decoded to bottom-up RGB24. Tone and colour matrix are
 * applied in place, luma is then taken from the corrected pixels, and sharpening works from that
 * luma. The result stays in the RGB buffer or goes out as I420; in both cases the RGB input is
 * overwritten.
 */
#include <cstring>

#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/tables.h"
#include "camera/driver/pipeline/tone.h"

namespace rvcam::pipeline {

// Each row adds up to 513 against a divisor of 512, so greys survive: 255 * 513 >> 9 is 255. A
// pure blue of 200 gives 259, clamped to 255, and -30, clamped to 0, in the other two channels.
const ColourMatrix SmallFrameMatrix = {{{665, -76, -76}, {-76, 665, -76}, {-76, -76, 665}}};

namespace {

// Tone and matrix in place, over every pixel of the picture. The tone
// steps fold into one table per channel first.
void ToneAndMatrix(std::span<uint8_t> rgb, size_t pixels, const ToneSteps &steps, const ColourMatrix &m)
{
    const ToneTables tone(steps);
    uint8_t tables[3][256];
    const uint8_t *channel[3] = {tone.blue, tone.green, tone.red};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            tables[c][v] = Tone(channel[c], Tone(tone.global, static_cast<uint8_t>(v)));
    const int m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const int m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const int m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    uint8_t *p = rgb.data();
    for (size_t i = 0; i < pixels; ++i, p += 3) {
        // All three channels are read before any is written, since each output needs all of them.
        const int b = tables[0][p[0]], g = tables[1][p[1]], r = tables[2][p[2]];
        p[0] = Clamp8((m00 * b + m01 * g + m02 * r) >> 9);
        p[1] = Clamp8((m10 * b + m11 * g + m12 * r) >> 9);
        p[2] = Clamp8((m20 * b + m21 * g + m22 * r) >> 9);
    }
}

bool Fits(const WorkArea &area, std::span<uint8_t> rgb)
{
    return area.Ready() && rgb.size() >= Rgb24Bytes(area.Width(), area.Height());
}

}

bool SmallFrameToRgb24(WorkArea &area, std::span<uint8_t> rgb, const ToneSteps &tone, const ColourMatrix &matrix,
                       int sharpness)
{
    if (!Fits(area, rgb))
        return false;
    const int w = area.Width();
    const int h = area.Height();
    ToneAndMatrix(rgb, static_cast<size_t>(w) * h, tone, matrix);
    // SharpenRgb reads the luma plane, so it must be filled from the final colours first. Luma
    // runs top-down, the RGB rows bottom-up.
    for (int y = 0; y < h; ++y) {
        const uint8_t *p = rgb.data() + static_cast<size_t>(h - 1 - y) * w * 3;
        uint8_t *luma = area.LumaRow(y);
        for (int x = 0; x < w; ++x, p += 3)
            luma[x] = static_cast<uint8_t>(Luma(p[2], p[1], p[0]));
    }
    return SharpenRgb(area, rgb, sharpness);
}

bool SmallFrameToI420(WorkArea &area, std::span<uint8_t> rgb, std::span<uint8_t> i420, const ToneSteps &tone,
                      const ColourMatrix &matrix, int sharpness)
{
    // Both buffers are checked before the tone step, so a refused call leaves the RGB picture
    // unchanged.
    if (!Fits(area, rgb) || i420.size() < I420Bytes(area.Width(), area.Height()))
        return false;
    ToneAndMatrix(rgb, static_cast<size_t>(area.Width()) * area.Height(), tone, matrix);
    // RgbToI420 writes only U and V to the output, leaving Y in the luma plane. SharpenLuma then
    // writes the Y plane, so it is needed even at strength 0.
    return RgbToI420(area, rgb, i420) && SharpenLuma(area, i420, sharpness);
}

}
