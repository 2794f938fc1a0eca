#pragma once

// The pipeline's work area for one stream: the mosaic buffer of the Bayer
// decoder and the luma plane of the conversions, both lent by the driver,
// plus the state that carries from frame to frame (the packed decoder's
// dither phase and the Bayer decoder's raw-block flag). One frame is
// decoded at a time; the area is shared by all frames of the stream.
//
// Geometry: the mosaic holds (height + 6) rows of (width + 6) bytes, image
// pixel (x, y) at row y + 2, column x + 3, so that three mirrored columns on
// either side and two rows above and three below surround the picture. The
// luma plane holds height rows of (width + 10) bytes, pixel x at column
// x + 5 (two mirrored columns each side are used).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rvcam::pipeline {

// Frame sizes the camera sends: 160 x 120, 176 x 144, 320 x 240, 352 x 288.
bool IsSmallFrame(int width);
bool IsLargeFrame(int width);

size_t MosaicBytes(int width, int height);
size_t LumaBytes(int width, int height);
size_t Rgb24Bytes(int width, int height);
size_t I420Bytes(int width, int height);

class WorkArea {
public:
    // Lays the area over the driver's buffers for frames of width x height
    // (even sizes up to 352 x 288, widths of a large frame a multiple of 16)
    // and resets the frame-to-frame state. False, and the area unusable,
    // when a buffer is missing or too small or the size is not one the
    // pipeline takes.
    bool Setup(int width, int height, std::span<uint8_t> mosaic, std::span<uint8_t> luma);
    bool Ready() const { return width_ > 0; }

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Mosaic row y (-2 .. height + 3), pointing at pixel x = 0.
    uint8_t *MosaicRow(int y) { return mosaic_.data() + (y + 2) * MosaicStride() + 3; }
    const uint8_t *MosaicRow(int y) const { return mosaic_.data() + (y + 2) * MosaicStride() + 3; }
    int MosaicStride() const { return width_ + 6; }
    std::span<uint8_t> Mosaic() { return mosaic_; }
    // Luma row y (0 .. height - 1), pointing at pixel x = 0.
    uint8_t *LumaRow(int y) { return luma_.data() + y * LumaStride() + 5; }
    int LumaStride() const { return width_ + 10; }
    // Writes the two mirrored luma pixels on either side of every row, or
    // of one.
    void MirrorLumaMargins();
    void MirrorLumaRow(int y);

    // Frames decoded by the packed decoder since set-up; turns its dither.
    uint32_t packedFrames = 0;
    // The last block of the last decoded mosaic frame was a level block.
    bool rawBlockFlag = false;

    // Scratch of the mosaic conversion, allocated at set-up: the green
    // plane and the flat marks, (height + 2) rows for the columns -1 .. w
    // with room for a last partial step of the row loops, pixel (x, y) at
    // row y + 1, column x + 1.
    uint8_t *GreenRow(int y) { return green_.data() + (y + 1) * ScratchStride() + 1; }
    uint8_t *FlatRow(int y) { return flat_.data() + (y + 1) * ScratchStride() + 1; }
    int ScratchStride() const { return width_ + 2 + 16; }

private:
    int width_ = 0;
    int height_ = 0;
    std::span<uint8_t> mosaic_;
    std::span<uint8_t> luma_;
    std::vector<uint8_t> green_;
    std::vector<uint8_t> flat_;
};

}
