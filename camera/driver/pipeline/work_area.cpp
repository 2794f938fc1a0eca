/*
 * Checks the driver's buffers against the frame size and lays the work area over them. The buffers
 * are borrowed and must outlive their use here, while the scratch planes are owned. Setup has to
 * succeed before the row accessors are used, and a luma row must be filled before its margins are
 * mirrored.
 */
#include "camera/driver/pipeline/work_area.h"

namespace rvcam::pipeline {

namespace {

constexpr int MaxWidth = 352;
constexpr int MaxHeight = 288;

}

bool IsSmallFrame(int width) { return width == 160 || width == 176; }
bool IsLargeFrame(int width) { return width == 320 || width == 352; }

size_t MosaicBytes(int width, int height) { return static_cast<size_t>(height + 6) * (width + 6); }
size_t LumaBytes(int width, int height) { return static_cast<size_t>(height) * (width + 10); }
size_t Rgb24Bytes(int width, int height) { return static_cast<size_t>(width) * height * 3; }
size_t I420Bytes(int width, int height) { return static_cast<size_t>(width) * height * 3 / 2; }

bool WorkArea::Setup(int width, int height, std::span<uint8_t> mosaic, std::span<uint8_t> luma)
{
    // Cleared first, so that a refused size or buffer leaves Ready() false even after an earlier
    // successful set-up.
    width_ = height_ = 0;
    packedFrames = 0;
    rawBlockFlag = false;
    // The sharpening kernel reaches two rows up and one down; a block of
    // the mosaic code is 16 pixels.
    if (width < 16 || height < 6 || width > MaxWidth || height > MaxHeight || width % 16 != 0 || height % 2 != 0)
        return false;
    if (mosaic.data() == nullptr || luma.data() == nullptr || mosaic.size() < MosaicBytes(width, height) ||
        luma.size() < LumaBytes(width, height))
        return false;
    mosaic_ = mosaic.first(MosaicBytes(width, height));
    luma_ = luma.first(LumaBytes(width, height));
    // ScratchStride() is computed from width_, so the width must be in place before the scratch
    // planes are sized.
    width_ = width;
    green_.assign(static_cast<size_t>(height + 2) * ScratchStride(), 0);
    flat_.assign(green_.size(), 0);
    width_ = width;
    height_ = height;
    return true;
}

void WorkArea::MirrorLumaMargins()
{
    for (int y = 0; y < height_; ++y)
        MirrorLumaRow(y);
}

void WorkArea::MirrorLumaRow(int y)
{
    uint8_t *row = LumaRow(y);
    // The reflection is about the edge pixel, which is not repeated: at width 160, column 160
    // takes 158 and column 161 takes 157.
    row[-1] = row[1];
    row[-2] = row[2];
    row[width_] = row[width_ - 2];
    row[width_ + 1] = row[width_ - 3];
}

}
