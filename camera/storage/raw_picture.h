#pragma once

// The camera's RAW sensor file and its decoding into the 24-bit work bitmap
// the RAW conversion starts from. The layout, as the camera (and our
// transfer library stand-in) writes it:
//   bytes 0..3  "RVRW"
//   bytes 4..5  width, 6..7 height (little-endian; each even, 2..4096)
//   then width x height 8-bit sensor samples, rows top-down, in the colour
//   pattern R G / G B per 2 x 2 cell.

#include <cstdint>
#include <vector>

namespace storage {

constexpr uint16_t MaxRawSide = 4096;

// A bitmap file (file header, info header, bottom-up BGR rows) of the
// decoded picture; empty when the bytes are no RAW file of that layout.
std::vector<uint8_t> RawToBitmapFile(const uint8_t *raw, uint32_t size);

// A RAW file of that layout from samples, for tests and the stand-in's fixtures.
std::vector<uint8_t> RawFile(uint16_t width, uint16_t height, const std::vector<uint8_t> &samples);

} // namespace storage
