#include "tools/camera-outside/preview/camera_stream.h"

#include <gtest/gtest.h>

namespace camera_outside {
namespace {

TEST(CameraStream, FramesBecomeBottomUpBlueGreenRedRowsOfThePreviewsSize)
{
    // Top-down 0xAARRGGBB: the top row red and green, the bottom row blue
    // and white.
    const std::vector<uint32_t> frame = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const struct {
        int width;
        int height;
        std::vector<uint8_t> pixels;
    } cases[] = {
        // Same size: the bottom row first, each pixel blue, green, red.
        {2, 2, {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}},
        // Halved: the nearest pixel, from the top-left of each block.
        {1, 1, {0, 0, 255}},
        // Doubled across: each pixel twice.
        {4, 1, {0, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(ToPreviewPixels(frame, 2, 2, c.width, c.height), c.pixels);
    }
}

TEST(CameraStream, AFrameShorterThanItsSizeOrAnEmptySizeGivesNoPicture)
{
    EXPECT_TRUE(ToPreviewPixels({0xFF000000}, 2, 2, 2, 2).empty());
    EXPECT_TRUE(ToPreviewPixels({}, 0, 0, 2, 2).empty());
    EXPECT_TRUE(ToPreviewPixels({0xFF000000}, 1, 1, 0, 2).empty());
}

TEST(CameraStream, NoVideoInputDeviceOfThatNameGivesNoStream)
{
    EXPECT_EQ(CameraStream::Open("Orvanta WebCam Halo", 352, 288), nullptr);
}

} // namespace
} // namespace camera_outside
