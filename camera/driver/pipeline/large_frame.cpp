#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "conversion.h"
#include "tables.h"
#include "tone.h"

namespace rvcam::pipeline {

const ColourMatrix kLargeFrameMatrix = {{{24576, -4096, -4096}, {-4096, 24576, -4096}, {-4096, -4096, 24576}}};

namespace {

// The mosaic's phase: green where x + y is even, red on the even rows and
// blue on the odd rows elsewhere.
inline bool IsGreenSite(int x, int y) { return ((x + y) & 1) == 0; }

void ToneMosaic(WorkArea &area, const uint8_t *table)
{
    // The rows the interpolation reads: two above the picture, two below.
    uint8_t *p = area.MosaicRow(-2) - 3;
    const size_t bytes = static_cast<size_t>(area.MosaicStride()) * (area.Height() + 4);
    for (size_t i = 0; i < bytes; ++i)
        p[i] = table[p[i]];
}

// Green at every site of the rows 0 .. h - 1 and the columns -1 .. w, with
// the flat marks; rows -1 and h mirror rows 1 and h - 2.
void InterpolateGreen(WorkArea &area)
{
    const int w = area.Width();
    const int h = area.Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t *m = area.MosaicRow(y);
        const uint8_t *up1 = area.MosaicRow(y - 1);
        const uint8_t *down1 = area.MosaicRow(y + 1);
        const uint8_t *up2 = area.MosaicRow(y - 2);
        const uint8_t *down2 = area.MosaicRow(y + 2);
        uint8_t *g = area.GreenRow(y);
        uint8_t *flat = area.FlatRow(y);
        const int firstColour = (y & 1) == 0 ? 1 : 0;
        for (int x = (y & 1) == 0 ? 0 : -1; x <= w; x += 2) {
            g[x] = m[x];
            flat[x] = 0;
        }
        for (int x = firstColour == 1 ? -1 : 0; x <= w; x += 2) {
            const int own = m[x];
            const int left = m[x - 1], right = m[x + 1], up = up1[x], down = down1[x];
            const int dh = std::abs(own - ((m[x - 2] + m[x + 2]) >> 1)) + std::abs(left - right);
            const int dv = std::abs(own - ((up2[x] + down2[x]) >> 1)) + std::abs(up - down);
            // The row's first colour site takes one more as flat.
            const int limit = x == firstColour ? 20 : 19;
            if (dh < limit && dv < limit) {
                g[x] = static_cast<uint8_t>((left + right + up + down) >> 2);
                flat[x] = 1;
            } else {
                g[x] = static_cast<uint8_t>(dh < dv ? (left + right) >> 1 : (up + down) >> 1);
                flat[x] = 0;
            }
        }
    }
    const size_t row = static_cast<size_t>(w) + 2;
    std::memcpy(area.GreenRow(-1) - 1, area.GreenRow(1) - 1, row);
    std::memcpy(area.FlatRow(-1) - 1, area.FlatRow(1) - 1, row);
    std::memcpy(area.GreenRow(h) - 1, area.GreenRow(h - 2) - 1, row);
    std::memcpy(area.FlatRow(h) - 1, area.FlatRow(h - 2) - 1, row);
}

// A green site mostly surrounded by flat sites takes their mean green.
void SmoothGreen(WorkArea &area)
{
    const int w = area.Width();
    for (int y = 0; y < area.Height(); ++y) {
        uint8_t *g = area.GreenRow(y);
        const uint8_t *gu = area.GreenRow(y - 1);
        const uint8_t *gd = area.GreenRow(y + 1);
        const uint8_t *f = area.FlatRow(y);
        const uint8_t *fu = area.FlatRow(y - 1);
        const uint8_t *fd = area.FlatRow(y + 1);
        for (int x = y & 1; x < w; x += 2) {
            if (fu[x] + fd[x] + f[x - 1] + f[x + 1] >= 3)
                g[x] = static_cast<uint8_t>((gu[x] + gd[x] + g[x - 1] + g[x + 1]) >> 2);
        }
    }
}

// One interpolated and matrixed row, in units of 1/32 (blue, green, red).
class RowColours {
public:
    RowColours(WorkArea &area, const ToneSteps &steps, const ColourMatrix &matrix) : area_(area), tone_(steps)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m_[i][j] = matrix[i][j];
    }

    void Compute(int y, int *out)
    {
        const uint8_t *m = area_.MosaicRow(y);
        const uint8_t *mu = area_.MosaicRow(y - 1);
        const uint8_t *md = area_.MosaicRow(y + 1);
        const uint8_t *g = area_.GreenRow(y);
        const uint8_t *gu = area_.GreenRow(y - 1);
        const uint8_t *gd = area_.GreenRow(y + 1);
        const bool evenRow = (y & 1) == 0;
        for (int x = 0; x < area_.Width(); ++x) {
            const int green = g[x];
            int red, blue;
            if (IsGreenSite(x, y)) {
                const int across = Clamp8(((m[x - 1] + m[x + 1]) >> 1) + green - ((g[x - 1] + g[x + 1]) >> 1));
                const int along = Clamp8(((mu[x] + md[x]) >> 1) + green - ((gu[x] + gd[x]) >> 1));
                red = evenRow ? across : along;
                blue = evenRow ? along : across;
            } else {
                const int diagonal = Clamp8(((mu[x - 1] + mu[x + 1] + md[x - 1] + md[x + 1]) >> 2) + green -
                                            ((gu[x - 1] + gu[x + 1] + gd[x - 1] + gd[x + 1]) >> 2));
                red = evenRow ? m[x] : diagonal;
                blue = evenRow ? diagonal : m[x];
            }
            const int v[3] = {Tone(tone_.blue, static_cast<uint8_t>(blue)),
                              Tone(tone_.green, static_cast<uint8_t>(green)),
                              Tone(tone_.red, static_cast<uint8_t>(red))};
            for (int i = 0; i < 3; ++i) {
                // Each term is the high half of a 16 x 16-bit product.
                const int sum = ((v[0] * 128 * m_[i][0]) >> 16) + ((v[1] * 128 * m_[i][1]) >> 16) +
                                ((v[2] * 128 * m_[i][2]) >> 16);
                out[3 * x + i] = std::max(sum, 0);
            }
        }
    }

private:
    WorkArea &area_;
    ToneTables tone_;
    int m_[3][3];
};

bool Prepare(WorkArea &area, const ToneSteps &steps)
{
    if (!area.Ready())
        return false;
    if (steps.global)
        ToneMosaic(area, steps.globalTable != nullptr ? steps.globalTable : kToneCurve.data());
    InterpolateGreen(area);
    SmoothGreen(area);
    return true;
}

inline uint8_t Saturate(int v) { return static_cast<uint8_t>(std::min(v, 255)); }

}

bool LargeFrameToRgb24(WorkArea &area, std::span<uint8_t> rgb, const ToneSteps &tone, const ColourMatrix &matrix,
                       int strength)
{
    if (!area.Ready() || rgb.size() < Rgb24Bytes(area.Width(), area.Height()) || !Prepare(area, tone))
        return false;
    const int w = area.Width();
    const int h = area.Height();
    RowColours colours(area, tone, matrix);
    int row[3 * 352];
    for (int y = 0; y < h; ++y) {
        colours.Compute(y, row);
        uint8_t *out = rgb.data() + static_cast<size_t>(h - 1 - y) * w * 3;
        uint8_t *luma = area.LumaRow(y);
        for (int x = 0; x < w; ++x) {
            const int blue = Saturate(row[3 * x] >> 5);
            const int green = Saturate(row[3 * x + 1] >> 5);
            const int red = Saturate(row[3 * x + 2] >> 5);
            out[3 * x] = static_cast<uint8_t>(blue);
            out[3 * x + 1] = static_cast<uint8_t>(green);
            out[3 * x + 2] = static_cast<uint8_t>(red);
            luma[x] = static_cast<uint8_t>((9798 * red + 19235 * green + 3736 * blue) >> 15);
        }
    }
    return SharpenRgb(area, rgb, strength);
}

bool LargeFrameToI420(WorkArea &area, std::span<uint8_t> i420, const ToneSteps &tone, const ColourMatrix &matrix,
                      int strength)
{
    if (!area.Ready() || i420.size() < I420Bytes(area.Width(), area.Height()) || !Prepare(area, tone))
        return false;
    const int w = area.Width();
    const int h = area.Height();
    uint8_t *uPlane = i420.data() + static_cast<size_t>(w) * h;
    uint8_t *vPlane = uPlane + static_cast<size_t>(w / 2) * (h / 2);
    RowColours colours(area, tone, matrix);
    int row[3 * 352];
    int uSums[176];
    int vSums[176];
    for (int y = 0; y < h; ++y) {
        colours.Compute(y, row);
        uint8_t *luma = area.LumaRow(y);
        if ((y & 1) == 0) {
            std::fill_n(uSums, w / 2, 0);
            std::fill_n(vSums, w / 2, 0);
        }
        for (int x = 0; x < w; ++x) {
            const int blue = row[3 * x], green = row[3 * x + 1], red = row[3 * x + 2];
            const int half = (9798 * red + 19235 * green + 3736 * blue) >> 16;
            luma[x] = Saturate((2 * half) >> 5);
            uSums[x / 2] += ((blue - 2 * half) * 18481) >> 16;
            vSums[x / 2] += ((red - 2 * half) * 23396) >> 16;
        }
        if ((y & 1) == 1) {
            for (int i = 0; i < w / 2; ++i) {
                uPlane[(y / 2) * (w / 2) + i] = static_cast<uint8_t>(std::clamp(uSums[i] >> 6, -128, 127) + 128);
                vPlane[(y / 2) * (w / 2) + i] = static_cast<uint8_t>(std::clamp(vSums[i] >> 6, -128, 127) + 128);
            }
        }
    }
    return SharpenLuma(area, i420, strength);
}

}
