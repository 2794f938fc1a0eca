/*
 * Runs the simulated camera end to end: captures are metered, packed into headers and coded as raw
 * frames, then read back through the pipeline's own reader and decoders. Exposures go in as
 * register contents, flag bits included. Each test builds its own scene, encoder and buffers, so
 * none depends on another having run.
 */
#include "camera/driver/pipeline/scene.h"

#include <gtest/gtest.h>

#include "camera/driver/pipeline/decoders.h"
#include "camera/driver/pipeline/test_area.h"

namespace rvcam::pipeline {
namespace {

TEST(Scene, StatisticsFollowExposureAndGain)
{
    const Scene scene(352, 288);
    const FrameStatistics base = Meter(scene.Capture(0, {0x1064, 16})); // 100 lines x 16
    // 200 lines x 16 and, below, 100 lines x 32 both make 3200, so the two captures must meter
    // exactly alike.
    const FrameStatistics doubled = Meter(scene.Capture(0, {0x10C8, 16}));
    const FrameStatistics gained = Meter(scene.Capture(0, {0x1064, 32}));
    // Doubling a mean that is already a whole number doubles its rounding error too, hence the
    // tolerance.
    EXPECT_NEAR(doubled.window2.green1, 2 * base.window2.green1, 2);
    EXPECT_EQ(gained, doubled);
    // The flag bits of register 9 do not expose.
    EXPECT_EQ(Meter(scene.Capture(0, {0x0064, 16})), base);
    // Far too much light clips.
    EXPECT_EQ(Meter(scene.Capture(0, {0x1FFF, 60})).window1.red, 255);
}

TEST(Scene, TheHeaderCarriesFlagsFrameNumberAndStatisticsInPacketOrder)
{
    FrameStatistics s;
    s.window1 = {1, 2, 3, 4};
    s.window2 = {5, 6, 7, 8};
    const FrameHeader h = MakeHeader(42, s, FlaggedFrame);
    EXPECT_EQ(h[0], 0x80);
    EXPECT_EQ(h[3], 42);
    // Window 2 travels first, in bytes 6 to 9, and window 1 follows in bytes 10 to 13.
    const uint8_t expected[8] = {5, 6, 7, 8, 1, 2, 3, 4};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h[6 + i], expected[i]) << i;
    EXPECT_EQ(ReadStatistics(std::span<const uint8_t, 8>(h.data() + 6, 8)), s);
}

TEST(Scene, RawFramesDecodeWithTheDecoderOfTheirWidth)
{
    // Kept outside the loop, so the 352 frame is coded with the state the 320 frame left.
    EncoderC encoder;
    for (auto [width, height] : {std::pair{160, 120}, {176, 144}, {320, 240}, {352, 288}}) {
        SCOPED_TRACE(width);
        testing::TestArea t(width, height);
        ASSERT_TRUE(t.ready);
        const Picture captured = Scene(width, height).Capture(4, SensorExposure{});
        const std::vector<uint8_t> raw = RawFrame(captured, 9, encoder);
        EXPECT_EQ(raw[HeaderFrameNumber], 9);
        EXPECT_EQ(raw.size() % 2, 0u);
        std::vector<uint8_t> rgb(Rgb24Bytes(width, height));
        if (width == 176)
            EXPECT_NE(DecodeA(t.area, raw, rgb), 0u);
        else if (width == 160)
            EXPECT_NE(DecodeB(t.area, raw, rgb), 0u);
        else
            EXPECT_TRUE(DecodeC(t.area, raw, 0));
    }
}

TEST(Scene, TheSquareMovesWithTheFrameNumber)
{
    const Scene scene(160, 120);
    EXPECT_NE(scene.Render(0).rgb, scene.Render(1).rgb);
    EXPECT_EQ(scene.Render(3).rgb, scene.Render(3).rgb);
}

}
}
