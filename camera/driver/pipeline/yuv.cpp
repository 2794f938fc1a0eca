/*
 * Converts between bottom-up RGB24 and top-down I420. Towards I420, chroma is averaged over 2 x 2
 * pixels into the output while luma goes to the work area, from which a later step must produce
 * the Y plane. Towards RGB, each chroma sample is reused for its four pixels and the arithmetic
 * runs in 16-bit lanes; that direction needs no work area.
 */
#include <algorithm>
#include <cstring>

#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/lanes.h"
#include "camera/driver/pipeline/tables.h"

namespace rvcam::pipeline {

bool RgbToI420(WorkArea &area, std::span<const uint8_t> rgb, std::span<uint8_t> i420)
{
    const int w = area.Width();
    const int h = area.Height();
    if (!area.Ready() || rgb.size() < Rgb24Bytes(w, h) || i420.size() < I420Bytes(w, h))
        return false;
    const ColourTables &t = Colour();
    uint8_t *uPlane = i420.data() + static_cast<size_t>(w) * h;
    uint8_t *vPlane = uPlane + static_cast<size_t>(w / 2) * (h / 2);
    const size_t stride = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; y += 2) {
        // Picture rows y and y + 1 lie at h - 1 - y and h - 2 - y in the bottom-up buffer. Setup
        // admits only even heights, so the second row exists.
        const uint8_t *rows[2] = {rgb.data() + (h - 1 - y) * stride, rgb.data() + (h - 2 - y) * stride};
        for (int i = 0; i < w / 2; ++i) {
            int u = 0;
            int v = 0;
            for (int dy = 0; dy < 2; ++dy) {
                uint8_t *luma = area.LumaRow(y + dy);
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = 2 * i + dx;
                    const uint8_t *p = rows[dy] + 3 * x;
                    const int blue = p[0], green = p[1], red = p[2];
                    luma[x] = static_cast<uint8_t>(t.yR[red] + t.yG[green] + t.yB[blue]);
                    // The offset sum fits a byte: pure blue gives 127 + 128 = 255, and full red
                    // with full green gives -42 - 84 + 128 = 2.
                    u += static_cast<uint8_t>(t.uR[red] + t.uG[green] + t.uB[blue] + 128);
                    v += static_cast<uint8_t>(t.vR[red] + t.vG[green] + t.vB[blue] + 128);
                }
            }
            // The average of the four samples is truncated: 128, 128, 129 and 129 add up to 514
            // and give 128.
            uPlane[(y / 2) * (w / 2) + i] = static_cast<uint8_t>(u >> 2);
            vPlane[(y / 2) * (w / 2) + i] = static_cast<uint8_t>(v >> 2);
        }
    }
    return true;
}

RVCAM_ROW_LOOP bool I420ToRgb24(std::span<const uint8_t> i420, std::span<uint8_t> rgb, int width, int height)
{
    // The dimensions come from the caller rather than from a set-up area, so they are checked
    // here; odd ones would leave chroma samples without a full 2 x 2 block.
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 || i420.size() < I420Bytes(width, height) ||
        rgb.size() < Rgb24Bytes(width, height))
        return false;
    using namespace lanes;
    const uint8_t *yPlane = i420.data();
    const uint8_t *uPlane = yPlane + static_cast<size_t>(width) * height;
    const uint8_t *vPlane = uPlane + static_cast<size_t>(width / 2) * (height / 2);
    // Rows go through in pieces of up to 352 columns; the lanes past a
    // short piece's end work on what an earlier piece left, or on zeros.
    constexpr int piece = 352;
    int16_t us[piece] = {}, vs[piece] = {}, blue[piece], green[piece], red[piece];
    uint8_t luma[piece] = {};
    for (int y = 0; y < height; ++y) {
        const uint8_t *uRow = uPlane + static_cast<size_t>(y / 2) * (width / 2);
        const uint8_t *vRow = vPlane + static_cast<size_t>(y / 2) * (width / 2);
        uint8_t *out = rgb.data() + static_cast<size_t>(height - 1 - y) * width * 3;
        for (int x0 = 0; x0 < width; x0 += piece) {
            const int n = std::min(piece, width - x0);
            for (int x = 0; x < n; ++x) {
                // Halving the column gives both pixels of a pair the same chroma sample, now
                // centred on zero.
                us[x] = static_cast<int16_t>(uRow[(x0 + x) / 2] - 128);
                vs[x] = static_cast<int16_t>(vRow[(x0 + x) / 2] - 128);
            }
            std::memcpy(luma, yPlane + static_cast<size_t>(y) * width + x0, n);
            // The factors above 1 split into whole parts and high halves,
            // so that each shift of the 65536-scaled sums stays exact.
            for (int x = 0; x < n; x += Lanes) {
                const V16 l = Load(luma + x), u = LoadWords(us + x), v = LoadWords(vs + x);
                // The blue factor 116129 / 65536 does not fit a signed 16-bit lane, but its
                // remainder after taking out 2 does. For u = 100 that is 200 - 23 = 177.
                StoreWords(blue + x, Clamp255(l + 2 * u + MulHigh(u, Splat(116129 - 131072))));
                // Taking out a whole -v leaves 18735 as the factor of v, which fits 16 bits. With
                // u = 0 and v = 100 the chroma part is -100 + 28 = -72.
                StoreWords(green + x, Clamp255(l - v + Dot3(u, v, Splat(0), -22553, 65536 - 46801, 0, 16)));
                StoreWords(red + x, Clamp255(l + v + MulHigh(v, Splat(91881 - 65536))));
            }
            // Only the n real columns are copied, so values computed in surplus lanes never reach
            // the output. Clamping has already brought the words into byte range.
            for (int x = 0; x < n; ++x, out += 3) {
                out[0] = static_cast<uint8_t>(blue[x]);
                out[1] = static_cast<uint8_t>(green[x]);
                out[2] = static_cast<uint8_t>(red[x]);
            }
        }
    }
    return true;
}

}
