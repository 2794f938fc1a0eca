#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/lanes.h"
#include "camera/driver/pipeline/sharpen_rows.h"
#include "camera/driver/pipeline/tables.h"
#include "camera/driver/pipeline/tone.h"

namespace rvcam::pipeline {

const ColourMatrix LargeFrameMatrix = {{{24576, -4096, -4096}, {-4096, 24576, -4096}, {-4096, -4096, 24576}}};

namespace {

using namespace lanes;

// The mosaic's phase: green where x + y is even, red on the even rows and
// blue on the odd rows elsewhere.
void ToneMosaic(WorkArea &area, const uint8_t *table)
{
    // The rows the interpolation reads: two above the picture, two below.
    uint8_t *p = area.MosaicRow(-2) - 3;
    const size_t bytes = static_cast<size_t>(area.MosaicStride()) * (area.Height() + 4);
    for (size_t i = 0; i < bytes; ++i)
        p[i] = table[p[i]];
}

// Green at every site of the rows 0 .. h - 1 and the columns -1 .. w, with
// the flat marks; rows -1 and h mirror rows 1 and h - 2. Every column is
// worked out both ways and the site's kind picks one, which keeps the loop
// free of branches.
RVCAM_ROW_LOOP void InterpolateGreen(WorkArea &area)
{
    const int w = area.Width();
    const int h = area.Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t *__restrict m = area.MosaicRow(y);
        const uint8_t *__restrict up1 = area.MosaicRow(y - 1);
        const uint8_t *__restrict down1 = area.MosaicRow(y + 1);
        const uint8_t *__restrict up2 = area.MosaicRow(y - 2);
        const uint8_t *__restrict down2 = area.MosaicRow(y + 2);
        uint8_t *__restrict g = area.GreenRow(y);
        uint8_t *__restrict flat = area.FlatRow(y);
        const int colourParity = (y + 1) & 1; // x & 1 of the red or blue sites
        // The last step runs past column w into the rows' spare room.
        for (int x = -1; x <= w; x += Lanes) {
            const V16 own = Load(m + x);
            const V16 left = Load(m + x - 1), right = Load(m + x + 1), up = Load(up1 + x), down = Load(down1 + x);
            const V16 dh = Abs(own - ((Load(m + x - 2) + Load(m + x + 2)) >> 1)) + Abs(left - right);
            const V16 dv = Abs(own - ((Load(up2 + x) + Load(down2 + x)) >> 1)) + Abs(up - down);
            const V16 isFlat = (dh < Splat(19)) & (dv < Splat(19));
            const V16 directional = Select(dh < dv, (left + right) >> 1, (up + down) >> 1);
            const V16 interpolated = Select(isFlat, (left + right + up + down) >> 2, directional);
            const V16 colour = ParityMask(x, colourParity);
            Store(g + x, Select(colour, interpolated, own));
            Store(flat + x, isFlat & colour & Splat(1));
        }
        // The row's first colour site takes one more as flat.
        const int x = colourParity;
        const int dh = std::abs(m[x] - ((m[x - 2] + m[x + 2]) >> 1)) + std::abs(m[x - 1] - m[x + 1]);
        const int dv = std::abs(m[x] - ((up2[x] + down2[x]) >> 1)) + std::abs(up1[x] - down1[x]);
        if (dh < 20 && dv < 20) {
            g[x] = static_cast<uint8_t>((m[x - 1] + m[x + 1] + up1[x] + down1[x]) >> 2);
            flat[x] = 1;
        }
    }
    const size_t row = static_cast<size_t>(w) + 2;
    std::memcpy(area.GreenRow(-1) - 1, area.GreenRow(1) - 1, row);
    std::memcpy(area.FlatRow(-1) - 1, area.FlatRow(1) - 1, row);
    std::memcpy(area.GreenRow(h) - 1, area.GreenRow(h - 2) - 1, row);
    std::memcpy(area.FlatRow(h) - 1, area.FlatRow(h - 2) - 1, row);
}

// One interpolated and matrixed row, in units of 1/32, as three planes.
class RowColours {
public:
    RowColours(WorkArea &area, const ToneSteps &steps, const ColourMatrix &matrix) : area_(area), tone_(steps)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m_[3 * i + j] = Splat(matrix[i][j]);
    }

    RVCAM_ROW_LOOP void Compute(int y, int16_t *__restrict blueOut, int16_t *__restrict greenOut,
                                int16_t *__restrict redOut)
    {
        Interpolate(y);
        ApplyTone();
        const int w = area_.Width();
        // Each term is the high half of a 16 x 16-bit product.
        for (int x = 0; x < w; x += Lanes) {
            const V16 b = Load(blue_ + x) << 7, g = Load(green_ + x) << 7, r = Load(red_ + x) << 7;
            const V16 *c = m_;
            StoreWords(blueOut + x, Max0(MulHigh(b, c[0]) + MulHigh(g, c[1]) + MulHigh(r, c[2])));
            StoreWords(greenOut + x, Max0(MulHigh(b, c[3]) + MulHigh(g, c[4]) + MulHigh(r, c[5])));
            StoreWords(redOut + x, Max0(MulHigh(b, c[6]) + MulHigh(g, c[7]) + MulHigh(r, c[8])));
        }
    }

private:
    // Red, green and blue of row y by colour difference against green; a
    // green site takes the smoothed green when most of its neighbours are
    // flat. Cloned like its caller: left out of line, a baseline copy would
    // run the widest loop of the conversion.
    RVCAM_ROW_LOOP void Interpolate(int y)
    {
        const int w = area_.Width();
        const uint8_t *__restrict m = area_.MosaicRow(y);
        const uint8_t *__restrict mu = area_.MosaicRow(y - 1);
        const uint8_t *__restrict md = area_.MosaicRow(y + 1);
        const uint8_t *__restrict g = area_.GreenRow(y);
        const uint8_t *__restrict gu = area_.GreenRow(y - 1);
        const uint8_t *__restrict gd = area_.GreenRow(y + 1);
        const uint8_t *__restrict f = area_.FlatRow(y);
        const uint8_t *__restrict fu = area_.FlatRow(y - 1);
        const uint8_t *__restrict fd = area_.FlatRow(y + 1);
        uint8_t *__restrict red = red_;
        uint8_t *__restrict green = green_;
        uint8_t *__restrict blue = blue_;
        const int colourParity = (y + 1) & 1;
        const bool evenRow = (y & 1) == 0;
        for (int x = 0; x < w; x += Lanes) {
            // A colour site's neighbours are green sites, never flat, so
            // only green sites can pass.
            const V16 flats = Load(fu + x) + Load(fd + x) + Load(f + x - 1) + Load(f + x + 1);
            const V16 gl = Load(g + x - 1), gr = Load(g + x + 1), gup = Load(gu + x), gdown = Load(gd + x);
            const V16 self = Select(flats >= Splat(3), (gup + gdown + gl + gr) >> 2, Load(g + x));
            const V16 across = Clamp255(((Load(m + x - 1) + Load(m + x + 1)) >> 1) + self - ((gl + gr) >> 1));
            const V16 along = Clamp255(((Load(mu + x) + Load(md + x)) >> 1) + self - ((gup + gdown) >> 1));
            const V16 diagonal = Clamp255(
                ((Load(mu + x - 1) + Load(mu + x + 1) + Load(md + x - 1) + Load(md + x + 1)) >> 2) + self -
                ((Load(gu + x - 1) + Load(gu + x + 1) + Load(gd + x - 1) + Load(gd + x + 1)) >> 2));
            const V16 own = Load(m + x);
            const V16 colour = ParityMask(x, colourParity);
            const V16 r = evenRow ? Select(colour, own, across) : Select(colour, diagonal, along);
            const V16 b = evenRow ? Select(colour, diagonal, along) : Select(colour, own, across);
            Store(red + x, r);
            Store(green + x, self);
            Store(blue + x, b);
        }
    }

    void ApplyTone()
    {
        const int w = area_.Width();
        if (tone_.blue == nullptr || tone_.green == nullptr || tone_.red == nullptr) {
            for (int x = 0; x < w; ++x) {
                blue_[x] = Tone(tone_.blue, blue_[x]);
                green_[x] = Tone(tone_.green, green_[x]);
                red_[x] = Tone(tone_.red, red_[x]);
            }
            return;
        }
        LookUp(tone_.blue, blue_, w);
        LookUp(tone_.green, green_, w);
        LookUp(tone_.red, red_, w);
    }

    // Eight bytes a step through one word: a load and a store per eight
    // look-ups instead of one each. The eight are written out: -O2 keeps a
    // loop over them, with its counter and a shift by a register.
    static void LookUp(const uint8_t *__restrict table, uint8_t *__restrict row, int w)
    {
        for (int x = 0; x < w; x += 8) {
            uint64_t in;
            std::memcpy(&in, row + x, sizeof in);
            const auto at = [&](int byte) { return static_cast<uint64_t>(table[(in >> 8 * byte) & 0xFF]) << 8 * byte; };
            const uint64_t out = at(0) | at(1) | at(2) | at(3) | at(4) | at(5) | at(6) | at(7);
            std::memcpy(row + x, &out, sizeof out);
        }
    }

    WorkArea &area_;
    ToneTables tone_;
    V16 m_[9];
    uint8_t red_[352 + Lanes], green_[352 + Lanes], blue_[352 + Lanes];
};

// Blue, green and red (0 .. 255) into one row of RGB24.
RVCAM_ROW_LOOP void InterleaveRow(const int16_t *__restrict blue, const int16_t *__restrict green,
                                  const int16_t *__restrict red, uint8_t *__restrict out, int w)
{
    for (int x = 0; x < w; ++x) {
        out[3 * x] = static_cast<uint8_t>(blue[x]);
        out[3 * x + 1] = static_cast<uint8_t>(green[x]);
        out[3 * x + 2] = static_cast<uint8_t>(red[x]);
    }
}

bool Prepare(WorkArea &area, const ToneSteps &steps)
{
    if (!area.Ready())
        return false;
    if (steps.global)
        ToneMosaic(area, steps.globalTable != nullptr ? steps.globalTable : ToneCurve.data());
    InterpolateGreen(area);
    return true;
}

}

RVCAM_ROW_LOOP bool LargeFrameToRgb24(WorkArea &area, std::span<uint8_t> rgb, const ToneSteps &tone,
                                      const ColourMatrix &matrix, int strength)
{
    if (!area.Ready() || rgb.size() < Rgb24Bytes(area.Width(), area.Height()) || !Prepare(area, tone))
        return false;
    const int w = area.Width();
    const int h = area.Height();
    RowColours colours(area, tone, matrix);
    // Two rows in flight: row y - 1 is sharpened and written once the luma
    // of row y exists.
    int16_t blues[2][352], greens[2][352], reds[2][352];
    int16_t corrections[352];
    auto emit = [&](int r) {
        int16_t *blue = blues[r & 1], *green = greens[r & 1], *red = reds[r & 1];
        if (strength != 0 && r >= 2 && r <= h - 2) {
            LumaCorrections(area, r, strength, corrections);
            for (int x = 0; x < w; x += Lanes) {
                const V16 c = LoadWords(corrections + x);
                StoreWords(blue + x, Clamp255(LoadWords(blue + x) + c));
                StoreWords(green + x, Clamp255(LoadWords(green + x) + c));
                StoreWords(red + x, Clamp255(LoadWords(red + x) + c));
            }
        }
        InterleaveRow(blue, green, red, rgb.data() + static_cast<size_t>(h - 1 - r) * w * 3, w);
    };
    for (int y = 0; y < h; ++y) {
        int16_t *blue = blues[y & 1], *green = greens[y & 1], *red = reds[y & 1];
        colours.Compute(y, blue, green, red);
        uint8_t *__restrict luma = area.LumaRow(y);
        for (int x = 0; x < w; x += Lanes) {
            auto saturate = [](V16 v) { return Select(v > Splat(255), Splat(255), v); };
            const V16 b = saturate(LoadWords(blue + x) >> 5), g = saturate(LoadWords(green + x) >> 5),
                      r = saturate(LoadWords(red + x) >> 5);
            Store(luma + x, Dot3(r, g, b, 9798, 19235, 3736, 15));
            StoreWords(blue + x, b);
            StoreWords(green + x, g);
            StoreWords(red + x, r);
        }
        area.MirrorLumaRow(y);
        if (y >= 1)
            emit(y - 1);
    }
    emit(h - 1);
    return true;
}

RVCAM_ROW_LOOP bool LargeFrameToI420(WorkArea &area, std::span<uint8_t> i420, const ToneSteps &tone,
                                     const ColourMatrix &matrix, int strength)
{
    if (!area.Ready() || i420.size() < I420Bytes(area.Width(), area.Height()) || !Prepare(area, tone))
        return false;
    const int w = area.Width();
    const int h = area.Height();
    uint8_t *uPlane = i420.data() + static_cast<size_t>(w) * h;
    uint8_t *vPlane = uPlane + static_cast<size_t>(w / 2) * (h / 2);
    RowColours colours(area, tone, matrix);
    int16_t blues[352], greens[352], reds[352];
    int uSums[176];
    int vSums[176];
    int16_t us[352], vs[352];
    for (int y = 0; y < h; ++y) {
        colours.Compute(y, blues, greens, reds);
        uint8_t *__restrict luma = area.LumaRow(y);
        if ((y & 1) == 0) {
            std::fill_n(uSums, w / 2, 0);
            std::fill_n(vSums, w / 2, 0);
        }
        for (int x = 0; x < w; x += Lanes) {
            const V16 blue = LoadWords(blues + x), green = LoadWords(greens + x), red = LoadWords(reds + x);
            const V16 twice = 2 * Dot3(red, green, blue, 9798, 19235, 3736, 16);
            const V16 y16 = twice >> 5;
            Store(luma + x, Select(y16 > Splat(255), Splat(255), y16));
            StoreWords(us + x, MulHigh(blue - twice, Splat(18481)));
            StoreWords(vs + x, MulHigh(red - twice, Splat(23396)));
        }
        for (int i = 0; i < w / 2; ++i) {
            uSums[i] += us[2 * i] + us[2 * i + 1];
            vSums[i] += vs[2 * i] + vs[2 * i + 1];
        }
        if ((y & 1) == 1) {
            for (int i = 0; i < w / 2; ++i) {
                uPlane[(y / 2) * (w / 2) + i] = static_cast<uint8_t>(std::clamp(uSums[i] >> 6, -128, 127) + 128);
                vPlane[(y / 2) * (w / 2) + i] = static_cast<uint8_t>(std::clamp(vSums[i] >> 6, -128, 127) + 128);
            }
        }
        // Row y - 1 of the Y plane once the luma below it exists.
        area.MirrorLumaRow(y);
        if (y >= 1)
            SharpenLumaRow(area, i420.data() + static_cast<size_t>(y - 1) * w, y - 1, strength);
    }
    SharpenLumaRow(area, i420.data() + static_cast<size_t>(h - 1) * w, h - 1, strength);
    return true;
}

}
