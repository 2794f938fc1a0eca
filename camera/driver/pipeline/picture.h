#pragma once

// A picture as the sensor sees it: top-down rows of red, green, blue. The
// scene renders into it and the encoders sample it, the large frames
// through the sensor's mosaic (green where x + y is even, red beside it on
// the even rows, blue on the odd rows).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rvcam::pipeline {

enum Channel { Red = 0, Green = 1, Blue = 2 };

struct Picture {
    Picture() = default;
    Picture(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {}

    uint8_t &At(int x, int y, Channel c) { return rgb[(static_cast<size_t>(y) * width + x) * 3 + c]; }
    uint8_t At(int x, int y, Channel c) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + c]; }
    uint8_t Mosaic(int x, int y) const
    {
        if (((x + y) & 1) == 0)
            return At(x, y, Green);
        return At(x, y, (y & 1) == 0 ? Red : Blue);
    }

    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

}
