#pragma once

// The three decoders of the camera's coded raw frames. A raw frame is the
// 16-byte frame header followed by the coded picture; each decoder is given
// exactly the bytes received and reads nothing outside them.
//
// A and B (frames 160 and 176 wide) carry 6-bit and 8-bit samples, green at
// every pixel of the even rows and two of the odd rows' greens, one red and
// one blue per 2 x 2 block; they write an RGB24 picture (bottom-up rows,
// blue, green, red). C (320 and 352 wide) carries a Bayer mosaic in a
// predictive variable-length code and writes the work area's mosaic with
// its mirrored margins.

#include <cstddef>
#include <cstdint>
#include <span>

#include "camera/driver/pipeline/work_area.h"

namespace rvcam::pipeline {

constexpr size_t FrameHeaderBytes = 16;

// Decoder A: 6-bit samples, then an ordered dither whose row phase turns
// with every frame. Result: the coded bytes used after the header, or 0
// when the frame is rejected (too short for the picture, an output too
// small, or a work area not set up).
size_t DecodeA(WorkArea &area, std::span<const uint8_t> raw, std::span<uint8_t> rgb);
// Decoder B: 8-bit samples, no dither; result as for A.
size_t DecodeB(WorkArea &area, std::span<const uint8_t> raw, std::span<uint8_t> rgb);

// Decoder C into the work area's mosaic. Mode 2 decodes the two literal
// rows through the level quantiser when the last decoded frame ended in a
// level block. False when the frame is rejected: an invalid code, no end
// marker, or codes running past the received bytes; the raw-block flag then
// keeps its value from the last decoded frame.
bool DecodeC(WorkArea &area, std::span<const uint8_t> raw, int mode);

// Mirrors the picture's edges into the mosaic's margins, as the
// interpolation reads them: three columns each side, rows -1 and -2 from
// rows 1 and 2, rows h .. h + 2 from rows h - 2 .. h - 4. Decoder C does it
// for every frame it decodes.
void MirrorMosaic(WorkArea &area);

}
