#pragma once

// Test kit: a work area over buffers of the driver's sizes, and pictures
// made from rules.

#include <functional>
#include <vector>

#include "camera/driver/pipeline/picture.h"
#include "camera/driver/pipeline/work_area.h"

namespace rvcam::pipeline::testing {

// The driver's buffer sizes for the mosaic and the luma plane.
constexpr size_t DriverWorkBuffer = 115840;

struct TestArea {
    TestArea(int width, int height) : mosaic(DriverWorkBuffer), luma(DriverWorkBuffer)
    {
        ready = area.Setup(width, height, mosaic, luma);
    }
    std::vector<uint8_t> mosaic;
    std::vector<uint8_t> luma;
    WorkArea area;
    bool ready = false;
};

inline Picture MakePicture(int width, int height, const std::function<uint8_t(int x, int y, Channel c)> &rule)
{
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (Channel c : {Red, Green, Blue})
                p.At(x, y, c) = rule(x, y, c);
    return p;
}

// Pixel (x, y) of a bottom-up RGB24 picture, channel as in Picture.
inline uint8_t Rgb24At(const std::vector<uint8_t> &rgb, int width, int height, int x, int y, Channel c)
{
    const int byte = c == Red ? 2 : (c == Green ? 1 : 0);
    return rgb[(static_cast<size_t>(height - 1 - y) * width + x) * 3 + byte];
}

}
