#pragma once

// Raw frames from fuzz input: either the input itself, or a good frame of
// the scene mutated by it (bytes overwritten, then cut short), so that the
// decoders meet both noise and nearly valid streams. The frame is an exact
// copy of its bytes, so that a read past its end is caught.

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/decoders.h"
#include "camera/driver/pipeline/scene.h"

namespace rvcam::pipeline::fuzz {

inline std::vector<uint8_t> FrameFrom(const uint8_t *data, size_t size, int width, int height, int mode)
{
    if (size == 0)
        return {};
    if ((data[0] & 1) != 0)
        return std::vector<uint8_t>(data + 1, data + size);
    // One good frame per size and mode, made once.
    static std::map<std::pair<int, int>, std::vector<uint8_t>> good;
    std::vector<uint8_t> &base = good[{width, mode}];
    if (base.empty()) {
        EncoderC encoder;
        base = RawFrame(Scene(width, height).Capture(1, SensorExposure{0x10C8, 20}), 0, encoder, mode);
    }
    std::vector<uint8_t> frame = base;
    // Triples: a 16-bit position and a value; a last lone pair cuts the
    // frame to that length.
    size_t i = 1;
    for (; i + 3 <= size; i += 3) {
        const size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % frame.size();
        frame[at] = data[i + 2];
    }
    if (i + 2 == size)
        frame.resize((static_cast<size_t>(data[i]) << 8 | data[i + 1]) % (frame.size() + 1));
    return frame;
}

// A packed decoder on such a frame, then the small-frame conversions of
// whatever it accepted (the second input byte picks the form and the
// sharpness).
template <size_t (*Decode)(WorkArea &, std::span<const uint8_t>, std::span<uint8_t>), int Width, int Height>
int FuzzPacked(const uint8_t *data, size_t size)
{
    static std::vector<uint8_t> mosaic(MosaicBytes(Width, Height)), luma(LumaBytes(Width, Height));
    static WorkArea area;
    if (!area.Ready())
        area.Setup(Width, Height, mosaic, luma);
    const std::vector<uint8_t> frame = FrameFrom(data, size, Width, Height, 0);
    std::vector<uint8_t> rgb(Rgb24Bytes(Width, Height)), i420(I420Bytes(Width, Height));
    if (Decode(area, frame, rgb) == 0)
        return 0;
    const int choice = size > 1 ? data[1] : 0;
    if ((choice & 1) != 0)
        SmallFrameToI420(area, rgb, i420, ToneSteps{}, SmallFrameMatrix, choice >> 1);
    else
        SmallFrameToRgb24(area, rgb, ToneSteps{}, SmallFrameMatrix, choice >> 1);
    return 0;
}

}
