#include "conversion.h"
#include "tables.h"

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
                    u += static_cast<uint8_t>(t.uR[red] + t.uG[green] + t.uB[blue] + 128);
                    v += static_cast<uint8_t>(t.vR[red] + t.vG[green] + t.vB[blue] + 128);
                }
            }
            uPlane[(y / 2) * (w / 2) + i] = static_cast<uint8_t>(u >> 2);
            vPlane[(y / 2) * (w / 2) + i] = static_cast<uint8_t>(v >> 2);
        }
    }
    return true;
}

bool I420ToRgb24(std::span<const uint8_t> i420, std::span<uint8_t> rgb, int width, int height)
{
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 || i420.size() < I420Bytes(width, height) ||
        rgb.size() < Rgb24Bytes(width, height))
        return false;
    const uint8_t *yPlane = i420.data();
    const uint8_t *uPlane = yPlane + static_cast<size_t>(width) * height;
    const uint8_t *vPlane = uPlane + static_cast<size_t>(width / 2) * (height / 2);
    for (int y = 0; y < height; ++y) {
        const uint8_t *luma = yPlane + static_cast<size_t>(y) * width;
        const uint8_t *us = uPlane + static_cast<size_t>(y / 2) * (width / 2);
        const uint8_t *vs = vPlane + static_cast<size_t>(y / 2) * (width / 2);
        uint8_t *out = rgb.data() + static_cast<size_t>(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x, out += 3) {
            const int base = 65536 * luma[x];
            const int u = us[x / 2] - 128;
            const int v = vs[x / 2] - 128;
            out[0] = Clamp8((base + 116129 * u) >> 16);
            out[1] = Clamp8((base - 22553 * u - 46801 * v) >> 16);
            out[2] = Clamp8((base + 91881 * v) >> 16);
        }
    }
    return true;
}

}
