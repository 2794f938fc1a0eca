#pragma once

// The 16-byte header in front of every coded raw frame, as the frame worker
// sees it (the packet path drops each packet's sequence byte, so header byte
// k is byte k + 1 of the frame's first packet): the flag byte, the camera's
// frame counter and the colour statistics of the two metering windows.

#include <cstddef>
#include <cstdint>
#include <span>

namespace rvcam::pipeline {

constexpr size_t HeaderFlags = 0;
constexpr size_t HeaderFrameNumber = 3;
constexpr size_t HeaderStatistics = 6;
// Bit 7 of the flag byte: the camera marks a frame it could not send whole.
constexpr uint8_t FlaggedFrame = 0x80;

struct WindowStatistics {
    uint8_t green1 = 0;
    uint8_t red = 0;
    uint8_t blue = 0;
    uint8_t green2 = 0;
    bool operator==(const WindowStatistics &) const = default;
};

struct FrameStatistics {
    WindowStatistics window1;
    WindowStatistics window2;
    bool operator==(const FrameStatistics &) const = default;
};

// The statistics bytes, window 2 first: green 1, red, blue, green 2.
inline void WriteStatistics(std::span<uint8_t, 8> bytes, const FrameStatistics &s)
{
    const WindowStatistics *order[2] = {&s.window2, &s.window1};
    for (int i = 0; i < 2; ++i) {
        bytes[4 * i] = order[i]->green1;
        bytes[4 * i + 1] = order[i]->red;
        bytes[4 * i + 2] = order[i]->blue;
        bytes[4 * i + 3] = order[i]->green2;
    }
}

inline FrameStatistics ReadStatistics(std::span<const uint8_t, 8> bytes)
{
    FrameStatistics s;
    WindowStatistics *order[2] = {&s.window2, &s.window1};
    for (int i = 0; i < 2; ++i)
        *order[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
    return s;
}

}
