#include <algorithm>
#include <cstring>

#include "conversion.h"
#include "tables.h"

namespace rvcam::pipeline {

namespace {

// The kernel's response at x of row r (rows r - 2 .. r + 1, columns
// x - 2 .. x + 1). Its sums stay far inside 16 bits, so no step saturates.
inline int Response(const uint8_t *r2, const uint8_t *r1, const uint8_t *r0, const uint8_t *d1, int x)
{
    return -(r2[x - 1] + 2 * r2[x] + r2[x + 1]) + (3 * r1[x] + 2 * r1[x - 1] - r1[x - 2]) +
           (3 * r0[x - 1] + 4 * r0[x] - 2 * r0[x - 2] - r0[x + 1]) - (d1[x - 2] + d1[x] + 2 * d1[x + 1]);
}

// Weak responses are noise and leave the pixel alone; the product keeps
// its low 16 bits.
inline int Correction(int response, int strength)
{
    const int coarse = response >> 4;
    if (coarse >= -1 && coarse <= 1)
        return 0;
    return static_cast<int16_t>(strength * response) >> 5;
}

// Corrections of row r into out.
void RowCorrections(WorkArea &area, int r, int strength, int *out)
{
    const uint8_t *r2 = area.LumaRow(r - 2);
    const uint8_t *r1 = area.LumaRow(r - 1);
    const uint8_t *r0 = area.LumaRow(r);
    const uint8_t *d1 = area.LumaRow(r + 1);
    for (int x = 0; x < area.Width(); ++x)
        out[x] = Correction(Response(r2, r1, r0, d1, x), strength);
}

}

bool SharpenLuma(WorkArea &area, std::span<uint8_t> i420, int strength)
{
    const int w = area.Width();
    const int h = area.Height();
    if (!area.Ready() || i420.size() < I420Bytes(w, h))
        return false;
    area.MirrorLumaMargins();
    int corrections[352];
    for (int r = 0; r < h; ++r) {
        uint8_t *y = i420.data() + static_cast<size_t>(r) * w;
        const uint8_t *luma = area.LumaRow(r);
        if (r < 2 || r == h - 1 || strength == 0) {
            std::memcpy(y, luma, w);
            continue;
        }
        RowCorrections(area, r, strength, corrections);
        for (int x = 0; x < w; ++x)
            y[x] = Clamp8(luma[x] + corrections[x]);
    }
    return true;
}

bool SharpenRgb(WorkArea &area, std::span<uint8_t> rgb, int strength)
{
    const int w = area.Width();
    const int h = area.Height();
    if (!area.Ready() || rgb.size() < Rgb24Bytes(w, h))
        return false;
    if (strength == 0)
        return true;
    area.MirrorLumaMargins();
    int corrections[352];
    for (int r = 2; r <= h - 2; ++r) {
        RowCorrections(area, r, strength, corrections);
        uint8_t *pixel = rgb.data() + static_cast<size_t>(h - 1 - r) * w * 3;
        for (int x = 0; x < w; ++x, pixel += 3)
            for (int c = 0; c < 3; ++c)
                pixel[c] = Clamp8(pixel[c] + corrections[x]);
    }
    return true;
}

}
