/*
 * Sharpens a picture from its luma plane, either into the Y plane of an I420 frame or in place on
 * RGB24. Both paths mirror the luma margins, compute one correction per column for each row the
 * kernel reaches, add it and clamp. The caller must have filled the luma rows first; they stay
 * unsharpened throughout, so no row's correction depends on another's result.
 */
#include <algorithm>
#include <cstring>

#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/lanes.h"
#include "camera/driver/pipeline/sharpen_rows.h"
#include "camera/driver/pipeline/tables.h"

namespace rvcam::pipeline {

namespace {

using namespace lanes;

using U16 = uint16_t __attribute__((vector_size(sizeof(V16))));

// The corrections of row r: the kernel's response H over rows r - 2 ..
// r + 1 and columns x - 2 .. x + 1 (its sums stay far inside 16 bits, so
// no step saturates), then (k H) >> 5 keeping the product's low 16 bits,
// except where H is too weak to be more than noise.
}

RVCAM_ROW_LOOP void LumaCorrections(WorkArea &area, int r, int strength, int16_t *out)
{
    const uint8_t *r2 = area.LumaRow(r - 2);
    const uint8_t *r1 = area.LumaRow(r - 1);
    const uint8_t *r0 = area.LumaRow(r);
    const uint8_t *d1 = area.LumaRow(r + 1);
    const U16 k = U16{} + static_cast<uint16_t>(strength);
    for (int x = 0; x < area.Width(); x += Lanes) {
        // The weights add up to zero (-4, +4, +4 and -4 by row), so flat areas give 0. The
        // positive ones total 12, which bounds h to 12 * 255 = 3060 either way.
        const V16 h = -(Load(r2 + x - 1) + 2 * Load(r2 + x) + Load(r2 + x + 1)) +
                      (3 * Load(r1 + x) + 2 * Load(r1 + x - 1) - Load(r1 + x - 2)) +
                      (3 * Load(r0 + x - 1) + 4 * Load(r0 + x) - 2 * Load(r0 + x - 2) - Load(r0 + x + 1)) -
                      (Load(d1 + x - 2) + Load(d1 + x) + 2 * Load(d1 + x + 1));
        // The shift rounds down, so the band is lopsided: h from -16 to 31 counts as weak, while
        // -17 and 32 are already corrected.
        const V16 coarse = h >> 4;
        const V16 weak = (coarse >= Splat(-1)) & (coarse <= Splat(1));
        // Multiplying unsigned makes overflow wrap by definition. Up to strength 10 nothing wraps
        // (30600 at most); at 11 an h of 3060 gives 33660, which reads back as -31876.
        const V16 product = reinterpret_cast<V16>(reinterpret_cast<U16>(h) * k);
        StoreWords(out + x, Select(weak, Splat(0), product >> 5));
    }
}

RVCAM_ROW_LOOP void SharpenLumaRow(WorkArea &area, uint8_t *y, int r, int strength)
{
    const int w = area.Width();
    const uint8_t *luma = area.LumaRow(r);
    if (r < 2 || r == area.Height() - 1 || strength == 0) {
        std::memcpy(y, luma, w);
        return;
    }
    int16_t corrections[352];
    LumaCorrections(area, r, strength, corrections);
    for (int x = 0; x < w; x += Lanes)
        Store(y + x, Clamp255(Load(luma + x) + LoadWords(corrections + x)));
}

bool SharpenLuma(WorkArea &area, std::span<uint8_t> i420, int strength)
{
    const int w = area.Width();
    const int h = area.Height();
    if (!area.Ready() || i420.size() < I420Bytes(w, h))
        return false;
    area.MirrorLumaMargins();
    for (int r = 0; r < h; ++r)
        SharpenLumaRow(area, i420.data() + static_cast<size_t>(r) * w, r, strength);
    return true;
}

bool SharpenRgb(WorkArea &area, std::span<uint8_t> rgb, int strength)
{
    const int w = area.Width();
    const int h = area.Height();
    // An area that is not ready has size 0 x 0 and would pass the size test alone.
    if (!area.Ready() || rgb.size() < Rgb24Bytes(w, h))
        return false;
    if (strength == 0)
        return true;
    area.MirrorLumaMargins();
    int16_t corrections[352];
    int16_t perByte[3 * 352];
    for (int r = 2; r <= h - 2; ++r) {
        LumaCorrections(area, r, strength, corrections);
        // All three bytes of a pixel get the same correction, which shifts brightness and keeps
        // the channel differences unless a byte clamps.
        for (int x = 0; x < w; ++x)
            perByte[3 * x] = perByte[3 * x + 1] = perByte[3 * x + 2] = corrections[x];
        uint8_t *row = rgb.data() + static_cast<size_t>(h - 1 - r) * w * 3;
        for (int i = 0; i < 3 * w; i += Lanes)
            Store(row + i, Clamp255(Load(row + i) + LoadWords(perByte + i)));
    }
    return true;
}

}
