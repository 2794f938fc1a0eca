// The frame worker on its own: a frame's length is what arrived, a frame
// without data repeats the last output (none before the first good frame),
// a good one is converted.

#include <gtest/gtest.h>

#include <vector>

#include "camera/driver/minidriver/camera_context.h"
#include "camera/driver/pipeline/scene.h"
#include "platform/kernel/testing/kernel_test.h"

namespace rvcamvd {
namespace {

constexpr int PictureWidth = 176, PictureHeight = 144;
// Three bytes a pixel for RGB24: 176 * 144 * 3 = 76032.
constexpr ULONG Image = PictureWidth * PictureHeight * 3;

// The fixture fills in by hand the context fields that OnRawFrame needs for a small RGB frame, so
// no device or stream has to be started. The vectors own the buffers and the context only points
// into them, so they must not be resized afterwards.
class FrameTest : public kernel::testing::KernelTest {
protected:
    FrameTest()
    {
        c_.engine = new Engine(&c_);
        for (auto *b : {&mosaic_, &luma_, &last_, &work_, &small_})
            b->assign(StillBytes, 0);
        c_.MosaicWork = mosaic_.data();
        c_.LumaWork = luma_.data();
        c_.LastOutput = last_.data();
        c_.I420Work = work_.data();
        c_.SmallFrame = small_.data();
        // A flat 0x5A picture stands for an earlier output; a converted scene would not consist of
        // that one value.
        std::fill(last_.begin(), last_.begin() + Image, 0x5A);
        c_.Width = PictureWidth;
        c_.Height = PictureHeight;
        c_.ImageBytes = Image;
        // OnRawFrame drops the frame that finds this count at zero, so starting at one lets the
        // very first call reach the conversion.
        c_.FramesSinceAllocation = 1;
        c_.HaveLastOutput = true;
        EXPECT_TRUE(
            c_.engine->area.Setup(PictureWidth, PictureHeight, {c_.MosaicWork, MosaicBytes}, {c_.LumaWork, LumaBytes}));
        rvcam::pipeline::EncoderC unused;
        const rvcam::pipeline::Scene scene(PictureWidth, PictureHeight);
        raw_ = rvcam::pipeline::RawFrame(scene.Render(0), 0, unused);
    }
    ~FrameTest() override { delete c_.engine; }

    // The output of one frame: bytes returned and whether it is the last
    // output repeated.
    bool Repeated(ULONG packets, ULONG received)
    {
        std::vector<uint8_t> output(Image, 0);
        ULONG frameContext = FrameGood, returned = 0;
        EXPECT_EQ(OnRawFrame(nullptr, &c_, &frameContext, output.data(), Image, raw_.data(),
                             static_cast<ULONG>(raw_.size()), packets, &returned, received, 0),
                  STATUS_SUCCESS);
        EXPECT_EQ(returned, Image);
        // Comparing with last_ alone would prove nothing, because a converted frame is copied
        // there before the call returns. The flat 0x5A value is what tells a repeat from a new
        // picture.
        return std::equal(output.begin(), output.end(), last_.begin()) &&
               std::all_of(output.begin(), output.end(), [](uint8_t b) { return b == 0x5A; });
    }

    CameraContext c_;
    std::vector<uint8_t> mosaic_, luma_, last_, work_, small_, raw_;
};

TEST_F(FrameTest, WhatArrivedDecidesTheFrame)
{
    const auto whole = static_cast<ULONG>(raw_.size());
    struct Case {
        const char *what;
        ULONG packets, received;
        bool repeats;
    };
    // The first two cases are turned away before decoding. The half frame gets past that check and
    // is repeated because its conversion fails, so the table covers both ways to RepeatLast.
    const Case cases[] = {
        {"no packets", 0, whole, true},
        {"only a header", 1, 16, true},
        {"half the frame (a whole packet count would claim all of it)", 30, whole / 2, true},
        {"the whole frame", 30, whole, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A converted frame replaces the contents of last_, so the pattern is laid down again to
        // keep the cases independent of their order.
        std::fill(last_.begin(), last_.begin() + Image, 0x5A);
        EXPECT_EQ(Repeated(k.packets, k.received), k.repeats);
    }
}

TEST_F(FrameTest, BeforeTheFirstGoodFrameABadOneBringsNoPicture)
{
    c_.HaveLastOutput = false;
    std::vector<uint8_t> output(Image, 0);
    // Starting at the full size shows that the zero expected below was written by the call and not
    // left over.
    ULONG frameContext = FrameGood, returned = Image;
    EXPECT_EQ(OnRawFrame(nullptr, &c_, &frameContext, output.data(), Image, raw_.data(),
                         static_cast<ULONG>(raw_.size()), 0, &returned, static_cast<ULONG>(raw_.size()), 0),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, 0u) << "no black frame passed off as a picture";

    // A good frame is converted and becomes the one a later bad frame repeats.
    EXPECT_FALSE(Repeated(30, static_cast<ULONG>(raw_.size())));
    // The converted picture is set aside before the bad frame arrives, so the comparison does not
    // depend on what that call does to last_.
    std::vector<uint8_t> good(Image);
    std::copy(last_.begin(), last_.begin() + Image, good.begin());
    std::vector<uint8_t> again(Image, 0);
    // Zero packets make the frame bad although all its bytes are reported. This time there is a
    // good output, so the full size comes back.
    EXPECT_EQ(OnRawFrame(nullptr, &c_, &frameContext, again.data(), Image, raw_.data(), static_cast<ULONG>(raw_.size()),
                         0, &returned, static_cast<ULONG>(raw_.size()), 0),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, Image);
    EXPECT_EQ(again, good);
}

} // namespace
} // namespace rvcamvd
