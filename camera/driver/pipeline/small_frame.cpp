#include <cstring>

#include "conversion.h"
#include "tables.h"
#include "tone.h"

namespace rvcam::pipeline {

const ColourMatrix kSmallFrameMatrix = {{{665, -76, -76}, {-76, 665, -76}, {-76, -76, 665}}};

namespace {

// Tone and matrix in place, over every pixel of the picture.
void ToneAndMatrix(std::span<uint8_t> rgb, size_t pixels, const ToneSteps &steps, const ColourMatrix &m)
{
    const ToneTables tone(steps);
    uint8_t *p = rgb.data();
    for (size_t i = 0; i < pixels; ++i, p += 3) {
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = Tone(tone.global, p[k]);
        c[0] = Tone(tone.blue, static_cast<uint8_t>(c[0]));
        c[1] = Tone(tone.green, static_cast<uint8_t>(c[1]));
        c[2] = Tone(tone.red, static_cast<uint8_t>(c[2]));
        for (int k = 0; k < 3; ++k)
            p[k] = Clamp8((m[k][0] * c[0] + m[k][1] * c[1] + m[k][2] * c[2]) >> 9);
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
    if (!Fits(area, rgb) || i420.size() < I420Bytes(area.Width(), area.Height()))
        return false;
    ToneAndMatrix(rgb, static_cast<size_t>(area.Width()) * area.Height(), tone, matrix);
    return RgbToI420(area, rgb, i420) && SharpenLuma(area, i420, sharpness);
}

}
