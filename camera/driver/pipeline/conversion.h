#pragma once

// Colour conversion of decoded frames into what the capture pin delivers:
// RGB24 (bottom-up rows, blue, green, red) or I420 (Y plane w x h, then U
// and V planes (w/2) x (h/2), rows top-down).
//
// Small frames (160 and 176 wide) start from the packed decoders' RGB24
// picture; large frames (320 and 352) from the mosaic of decoder C, which
// is interpolated here: green along the edge direction (flat sites from all
// four neighbours, then smoothed), red and blue by colour difference
// against green. Both paths go through the tone curves and a colour matrix
// and sharpen the luma with a 4 x 4 kernel. Each function needs the work
// area set up for the frame's size and an output large enough for it, and
// returns false otherwise, leaving the output untouched.

#include <array>
#include <cstdint>
#include <span>

#include "camera/driver/pipeline/work_area.h"

namespace rvcam::pipeline {

// The tone steps ahead of the colour matrix. A missing table stands for the
// fixed tone curve.
struct ToneSteps {
    bool global = false; // every byte of the picture or mosaic first
    const uint8_t *globalTable = nullptr;
    bool perChannel = true; // then blue, green and red each through its own
    const uint8_t *blue = nullptr;
    const uint8_t *green = nullptr;
    const uint8_t *red = nullptr;
};

// Rows and columns in blue, green, red order.
using ColourMatrix = std::array<std::array<int, 3>, 3>;
// In units of 1/512: 1.3 on the diagonal, -0.15 off it.
extern const ColourMatrix SmallFrameMatrix;
// In units of 1/16384: 1.5 on the diagonal, -0.25 off it.
extern const ColourMatrix LargeFrameMatrix;

// The small-frame path on a decoded RGB24 picture: in place, or into I420
// (the picture then holds the toned and matrixed pixels).
bool SmallFrameToRgb24(WorkArea &area, std::span<uint8_t> rgb, const ToneSteps &tone, const ColourMatrix &matrix,
                       int sharpness);
bool SmallFrameToI420(WorkArea &area, std::span<uint8_t> rgb, std::span<uint8_t> i420, const ToneSteps &tone,
                      const ColourMatrix &matrix, int sharpness);

// The large-frame path from the work area's decoded mosaic (a global tone
// step changes the mosaic in place).
bool LargeFrameToRgb24(WorkArea &area, std::span<uint8_t> rgb, const ToneSteps &tone, const ColourMatrix &matrix,
                       int strength);
bool LargeFrameToI420(WorkArea &area, std::span<uint8_t> i420, const ToneSteps &tone, const ColourMatrix &matrix,
                      int strength);

// RGB24 (bottom-up) into the luma work plane and the U and V planes of an
// I420 picture; the Y plane is written by SharpenLuma.
bool RgbToI420(WorkArea &area, std::span<const uint8_t> rgb, std::span<uint8_t> i420);

// Sharpening from the luma work plane (its margins mirrored here): into the
// Y plane of an I420 picture, or as a correction of every channel of an
// RGB24 picture. Strength 0 leaves the picture as it is.
bool SharpenLuma(WorkArea &area, std::span<uint8_t> i420, int strength);
bool SharpenRgb(WorkArea &area, std::span<uint8_t> rgb, int strength);

// BT.601 full range, for I420 pictures of any even size.
bool I420ToRgb24(std::span<const uint8_t> i420, std::span<uint8_t> rgb, int width, int height);

}
