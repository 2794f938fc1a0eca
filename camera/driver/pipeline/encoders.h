#pragma once

// Encoders of the camera's three raw formats, for the simulated camera and
// for round trips through the decoders. Each returns a whole raw frame: the
// 16-byte header given, then the coded picture, padded to whole 16-bit
// words as the camera sends them.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "camera/driver/pipeline/picture.h"

namespace rvcam::pipeline {

// Appends bits most significant first.
class BitWriter {
public:
    void Put(uint32_t bits, int count);
    void Append(const BitWriter &other);
    // Pads with zero bits to a whole number of 16-bit words.
    void PadToWord();
    const std::vector<uint8_t> &Bytes() const { return bytes_; }
    size_t BitCount() const { return bits_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bits_ = 0;
};

using FrameHeader = std::array<uint8_t, 16>;

// Packed 6-bit (A) and 8-bit (B) samples: per pair of rows the greens of
// the top row, the reds of its 2 x 2 blocks, then per block the two greens
// of the bottom row and the block's blue. A block's red and blue are the
// means of its four pixels.
std::vector<uint8_t> EncodeA(const Picture &picture, const FrameHeader &header);
std::vector<uint8_t> EncodeB(const Picture &picture, const FrameHeader &header);

// The predictive mosaic code. Like the camera it remembers whether the last
// block of the last frame was a level block, which in mode 2 changes how
// the next frame's first coded rows are predicted. Each block is coded both
// ways, levels and predictions with the nearest code, and the closer one
// is sent.
class EncoderC {
public:
    std::vector<uint8_t> Encode(const Picture &picture, const FrameHeader &header, int mode);
    bool RawBlockFlag() const { return rawBlockFlag_; }
    // The last frame's mosaic as the camera's decoder rebuilds it: w x h,
    // top-down.
    const std::vector<uint8_t> &Decoded() const { return decoded_; }

private:
    bool rawBlockFlag_ = false;
    std::vector<uint8_t> decoded_;
};

}
