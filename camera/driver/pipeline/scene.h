#pragma once

// The simulated camera's view: a scene that moves a little from frame to
// frame, exposed as the sensor's exposure lines (register 9) and gain
// (register 0x35) say, metered over the two statistics windows and coded in
// the raw format of its frame width.

#include <cstdint>
#include <vector>

#include "camera/driver/pipeline/encoders.h"
#include "camera/driver/pipeline/frame_header.h"
#include "camera/driver/pipeline/picture.h"

namespace rvcam::pipeline {

// The sensor's exposure as its registers hold it.
struct SensorExposure {
    uint16_t exposureRegister = 0x1056; // register 9: flags in bits 12..15, lines in bits 0..11
    uint16_t gainRegister = 0x001E;     // register 0x35

    int Lines() const { return exposureRegister & 0x0FFF; }
    int Gain() const { return gainRegister & 0xFF; }
    // Light reaching the picture relative to the scene's own radiance.
    double Factor() const;
};

// Lines times gain that render the scene at its own radiance.
constexpr int UnitExposure = 4096;

// The bridge's colour gains (registers 0x8651 red, 0x8653 blue), which the
// chip applies to the sensor's picture before it meters and codes it, so
// that the white balance sees what it changed. At the gains the camera
// starts with, the scene keeps its own colours.
struct ColourGains {
    static constexpr int NeutralRed = 79;
    static constexpr int NeutralBlue = 91;
    int red = NeutralRed;
    int blue = NeutralBlue;
};

class Scene {
public:
    Scene(int width, int height) : width_(width), height_(height) {}

    // The scene's radiance at unit exposure for a frame.
    Picture Render(uint32_t frame) const;
    // What the chip records of it: radiance times the exposure, red and blue
    // times their gains, clipped.
    Picture Capture(uint32_t frame, const SensorExposure &exposure, const ColourGains &gains = {}) const;

private:
    int width_;
    int height_;
};

// Means over the two metering windows: window 1 the middle quarter of the
// picture, window 2 all of it; green 1 from the even rows, green 2 from the
// odd rows.
FrameStatistics Meter(const Picture &picture);

FrameHeader MakeHeader(uint8_t frameNumber, const FrameStatistics &statistics, uint8_t flags = 0);

// The raw frame the camera sends for a captured picture: decoder A's format
// at width 176, B's at 160, C's at 320 and 352 (through the encoder, which
// keeps the mosaic code's state between frames).
std::vector<uint8_t> RawFrame(const Picture &captured, uint8_t frameNumber, EncoderC &mosaicEncoder, int mode = 0,
                              uint8_t flags = 0);

}
