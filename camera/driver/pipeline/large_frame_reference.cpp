/*
 * Turns the mosaic in a WorkArea into RGB24 or I420, deriving every pixel directly from its mosaic
 * neighbourhood. Green comes first, read or interpolated along the smoother direction; red and
 * blue follow as differences against it, and the tone curve and matrix then give values in 1/32.
 * No greens or flat marks are kept between pixels. Both conversions store luma in the area as they
 * go and sharpen only after the last pixel, when every luma row is filled.
 */
#include "camera/driver/pipeline/large_frame_reference.h"

#include <algorithm>
#include <cstdlib>

#include "camera/driver/pipeline/tables.h"

namespace rvcam::pipeline::testing {

namespace {

struct Interpolated {
    int green;
    bool flat;
};

// The mosaic needs valid margins: sites from column -1 to w are evaluated, reading columns -3 to w
// + 2 and rows -2 to h + 1.
class Reference {
public:
    explicit Reference(WorkArea &a) : a_(a), w_(a.Width()), h_(a.Height()) {}

    int M(int x, int y) const { return a_.MosaicRow(y)[x]; }
    static bool GreenSite(int x, int y) { return (x + y) % 2 == 0; }

    // Green at a red or blue site; rows -1 and h as their mirror rows.
    Interpolated AtColourSite(int x, int y) const
    {
        // Moving by two rows keeps the site's colour, and keeps the reads below within two rows of
        // the picture.
        if (y == -1)
            y = 1;
        if (y == h_)
            y = h_ - 2;
        const int left = M(x - 1, y), right = M(x + 1, y), up = M(x, y - 1), down = M(x, y + 1);
        const int dh = std::abs(M(x, y) - (M(x - 2, y) + M(x + 2, y)) / 2) + std::abs(left - right);
        const int dv = std::abs(M(x, y) - (M(x, y - 2) + M(x, y + 2)) / 2) + std::abs(up - down);
        const int firstColour = y % 2 == 0 ? 1 : 0;
        // The row's first colour site tolerates one more: a dh of 19 is still flat there, but not
        // at x = 2 or 3.
        const int limit = x == firstColour ? 20 : 19;
        if (dh < limit && dv < limit)
            return {(left + right + up + down) / 4, true};
        return {dh < dv ? (left + right) / 2 : (up + down) / 2, false};
    }

    int Green(int x, int y) const
    {
        if (!GreenSite(x, y))
            return AtColourSite(x, y).green;
        // All four direct neighbours of a green site are colour sites, as AtColourSite requires.
        const Interpolated n[4] = {AtColourSite(x, y - 1), AtColourSite(x, y + 1), AtColourSite(x - 1, y),
                                   AtColourSite(x + 1, y)};
        int flats = 0, sum = 0;
        for (const Interpolated &i : n) {
            flats += i.flat ? 1 : 0;
            sum += i.green;
        }
        return flats >= 3 ? sum / 4 : M(x, y);
    }

    // Colour difference from two same-colour neighbours.
    int Pair(int x, int y, int dx, int dy) const
    {
        // With neighbours 100 and 110, their greens 90 and 94 and own green 100, the result is 105
        // + 100 - 92 = 113.
        const int a = M(x - dx, y - dy), b = M(x + dx, y + dy);
        return Clamp8((a + b) / 2 + Green(x, y) - (Green(x - dx, y - dy) + Green(x + dx, y + dy)) / 2);
    }
    int Diagonal(int x, int y) const
    {
        int sum = 0, greens = 0;
        for (int dy : {-1, 1})
            for (int dx : {-1, 1}) {
                sum += M(x + dx, y + dy);
                greens += Green(x + dx, y + dy);
            }
        return Clamp8(sum / 4 + Green(x, y) - greens / 4);
    }

    // Blue, green, red after interpolation, tone and matrix, in 1/32.
    void Pixel(int x, int y, int out[3]) const
    {
        int red, blue;
        const bool evenRow = y % 2 == 0;
        if (GreenSite(x, y)) {
            red = evenRow ? Pair(x, y, 1, 0) : Pair(x, y, 0, 1);
            blue = evenRow ? Pair(x, y, 0, 1) : Pair(x, y, 1, 0);
        } else {
            red = evenRow ? M(x, y) : Diagonal(x, y);
            blue = evenRow ? Diagonal(x, y) : M(x, y);
        }
        const int v[3] = {ToneCurve[blue], ToneCurve[Green(x, y)], ToneCurve[red]};
        // The weights sum to 32, so a grey of v becomes 32 v; a lone 255 gives 12240, which the
        // callers must clip.
        for (int i = 0; i < 3; ++i)
            out[i] = std::max(0, 48 * v[i] - 8 * v[(i + 1) % 3] - 8 * v[(i + 2) % 3]);
    }

    WorkArea &a_;
    int w_, h_;
};

}

void ReferenceLargeToRgb24(WorkArea &area, std::span<uint8_t> rgb, int strength)
{
    Reference r(area);
    for (int y = 0; y < r.h_; ++y)
        for (int x = 0; x < r.w_; ++x) {
            int o[3];
            r.Pixel(x, y, o);
            // Rows are written bottom up, blue first.
            uint8_t *p = rgb.data() + (static_cast<size_t>(r.h_ - 1 - y) * r.w_ + x) * 3;
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<uint8_t>(std::min(255, o[i] >> 5));
            // Taken from the clipped bytes; the weights sum to 32769, yet white still yields 255.
            area.LumaRow(y)[x] = static_cast<uint8_t>((9798 * p[2] + 19235 * p[1] + 3736 * p[0]) / 32768);
        }
    SharpenRgb(area, rgb, strength);
}

void ReferenceLargeToI420(WorkArea &area, std::span<uint8_t> i420, int strength)
{
    Reference r(area);
    const int w = r.w_, h = r.h_;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            int u = 0, v = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    int o[3];
                    r.Pixel(x + dx, y + dy, o);
                    // Halving before doubling drops the lowest bit, as the row-wise path does, so
                    // the two agree exactly.
                    const int half = (9798 * o[2] + 19235 * o[1] + 3736 * o[0]) >> 16;
                    area.LumaRow(y + dy)[x + dx] = static_cast<uint8_t>(std::min(255, (2 * half) >> 5));
                    u += ((o[0] - 2 * half) * 18481) >> 16;
                    v += ((o[2] - 2 * half) * 23396) >> 16;
                }
            // The chroma products are at half scale, so four pixels in 1/32 need >> 6, not >> 7.
            // Pure blue (12240, 0, 0) gives half = 697 and 3058 per pixel; 12232 >> 6 = 191 clips
            // to 127, stored as 255.
            const size_t chroma = static_cast<size_t>(y / 2) * (w / 2) + x / 2;
            i420[static_cast<size_t>(w) * h + chroma] = static_cast<uint8_t>(std::clamp(u >> 6, -128, 127) + 128);
            i420[static_cast<size_t>(w) * h * 5 / 4 + chroma] = static_cast<uint8_t>(std::clamp(v >> 6, -128, 127) +
                                                                                     128);
        }
    SharpenLuma(area, i420, strength);
}

}
