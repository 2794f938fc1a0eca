#pragma once

// Fixed tables of the image pipeline, built once for the process and shared
// by every frame of every device: the BT.601 products, the tone curve, and
// the level set of the mosaic code with its quantiser.

#include <array>
#include <cstdint>

namespace rvcam::pipeline {

// Products i * c / 1000, truncated toward zero, for the luma weights
// (299, 587, 114), the blue-difference weights (-168, -331, 500) and the
// red-difference weights (500, -419, -81), each indexed by the 8-bit value.
struct ColourTables {
    std::array<int16_t, 256> yR, yG, yB;
    std::array<int16_t, 256> uR, uG, uB;
    std::array<int16_t, 256> vR, vG, vB;
};
const ColourTables &Colour();

// The camera's fixed tone curve, used for blue, green and red at every size.
extern const std::array<uint8_t, 256> ToneCurve;

// The 16 levels a level block of the mosaic code indexes.
extern const std::array<uint8_t, 16> Levels;
// The level whose band holds each input value.
const std::array<uint8_t, 256> &LevelQuantiser();

inline uint8_t Clamp8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// BT.601 luma of an 8-bit pixel from the truncated products (at most 254).
inline int Luma(int red, int green, int blue)
{
    const ColourTables &t = Colour();
    return t.yR[red] + t.yG[green] + t.yB[blue];
}

}
