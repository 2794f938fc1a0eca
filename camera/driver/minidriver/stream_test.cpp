// Frames end to end: the scene camera through the bus, the framework and
// the minidriver to a capture host, in every format of the pin; bad
// frames, the first frame after an allocation, pacing and slow mode.

#include <set>

#include "camera/driver/minidriver/testing/driver_fixture.h"

namespace rvcamvd::testing {
namespace {

struct Size {
    int width, height;
};
constexpr Size Sizes[4] = {{352, 288}, {320, 240}, {176, 144}, {160, 120}};

class StreamTest : public DriverTest {
protected:
    StreamTest()
    {
        // A steady exposure near the scene's own radiance.
        SetSetting("CUR_AGCStep", 85);
        SetSetting("EnableAE", 0);
    }

    static ULONG ImageBytes(unsigned format)
    {
        const Size s = Sizes[format % 4];
        return static_cast<ULONG>(s.width * s.height * (format < 4 ? 3 : 6) / 2);
    }

    // Frames of the running pin, with reads enough queued that the
    // camera's frames follow one another.
    std::vector<std::vector<uint8_t>> Frames(streaming::Pin &pin, unsigned format, int count)
    {
        std::vector<std::vector<uint8_t>> got;
        std::vector<std::unique_ptr<streaming::Read>> reads;
        for (int i = 0; i < 4; ++i)
            reads.push_back(pin.StartRead(ImageBytes(format)));
        while (static_cast<int>(got.size()) < count) {
            EXPECT_EQ(reads.front()->Wait(), STATUS_SUCCESS);
            got.emplace_back(reads.front()->data().begin(), reads.front()->data().end());
            reads.erase(reads.begin());
            reads.push_back(pin.StartRead(ImageBytes(format)));
        }
        EXPECT_EQ(pin.SetState(KSSTATE_STOP), STATUS_SUCCESS);
        return got;
    }
};

// The colour of the bars along the top of the scene and the grey ramp
// below them, as each format carries them.
struct Pixel {
    int r, g, b;
};

Pixel RgbAt(const std::vector<uint8_t> &f, Size s, int x, int y)
{
    const size_t at = (static_cast<size_t>(s.height - 1 - y) * s.width + x) * 3;
    return {f[at + 2], f[at + 1], f[at]};
}

// Y, U, V of an I420 picture, each as 0 .. 255.
Pixel YuvAt(const std::vector<uint8_t> &f, Size s, int x, int y)
{
    const size_t plane = static_cast<size_t>(s.width) * s.height;
    const size_t chroma = static_cast<size_t>(y / 2) * (s.width / 2) + x / 2;
    return {f[static_cast<size_t>(y) * s.width + x], f[plane + chroma], f[plane + plane / 4 + chroma]};
}

TEST_F(StreamTest, EveryFormatCarriesTheScene)
{
    for (unsigned format = 0; format < 8; ++format) {
        const Size s = Sizes[format % 4];
        SCOPED_TRACE(::testing::Message() << (format < 4 ? "I420 " : "RGB24 ") << s.width << "x" << s.height);
        auto pin = OpenCapturePin(format);
        ASSERT_TRUE(pin);
        ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
        const auto got = Frames(*pin, format, 4);
        EXPECT_EQ(got[0].size(), 0u) << "the first frame after the allocation is dropped";
        const std::vector<uint8_t> &f = got.back();
        ASSERT_EQ(f.size(), ImageBytes(format));
        const int barY = s.height / 6;
        auto bar = [&](int k) { return (2 * k + 1) * s.width / 12; };
        const int rampY = s.height * 7 / 10;
        if (format >= 4) {
            const Pixel red = RgbAt(f, s, bar(0), barY), green = RgbAt(f, s, bar(1), barY),
                        blue = RgbAt(f, s, bar(2), barY);
            EXPECT_GT(red.r, red.g + 40);
            EXPECT_GT(red.r, red.b + 40);
            EXPECT_GT(green.g, green.r + 40);
            EXPECT_GT(green.g, green.b + 40);
            EXPECT_GT(blue.b, blue.r + 40);
            EXPECT_GT(blue.b, blue.g + 40);
            const Pixel dark = RgbAt(f, s, s.width / 10, rampY), light = RgbAt(f, s, s.width * 6 / 10, rampY);
            EXPECT_GT(light.g, dark.g + 40) << "the ramp brightens to the right";
        } else {
            const Pixel red = YuvAt(f, s, bar(0), barY), blue = YuvAt(f, s, bar(2), barY);
            EXPECT_GT(red.b, 128 + 20) << "red: V above neutral";
            EXPECT_GT(blue.g, 128 + 20) << "blue: U above neutral";
            const Pixel dark = YuvAt(f, s, s.width / 10, rampY), light = YuvAt(f, s, s.width * 6 / 10, rampY);
            EXPECT_GT(light.r, dark.r + 40) << "the ramp brightens to the right";
            EXPECT_GT(dark.g, dark.b) << "the ramp's grey is bluish";
        }
        EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    }
}

TEST_F(StreamTest, BadFramesRepeatTheLastGoodOutput)
{
    struct Case {
        const char *what;
        usb::SimulatedCamera::Faults faults;
        bool repeats;
    };
    usb::SimulatedCamera::Faults flagged, gaps;
    flagged.flagEvery = 2;
    gaps.sequenceGapEvery = 2;
    const Case cases[] = {{"good frames", {}, false}, {"flagged frames", flagged, true}, {"sequence gaps", gaps, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        camera_->SetFaults(c.faults);
        const uint32_t lostBefore = camera_->FramesLost();
        auto pin = OpenCapturePin(6);
        ASSERT_TRUE(pin);
        ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
        const auto got = Frames(*pin, 6, 10);
        // The scene's square moves every frame: a repeat is an output
        // equal to the one before.
        int repeats = 0;
        for (size_t i = 2; i < got.size(); ++i)
            repeats += got[i] == got[i - 1];
        if (c.repeats) {
            EXPECT_GE(repeats, 2);
        } else if (camera_->FramesLost() == lostBefore) {
            EXPECT_EQ(repeats, 0) << "a loaded machine may lose a packet, which is a bad frame too";
        }
        EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    }
}

TEST_F(StreamTest, PacingPassesAtMostOneFrameAnInterval)
{
    // 176 x 144 frames come at 30 a second; an interval of 666666 passes
    // about every other one, 333333 (no pacing) nearly all.
    for (const auto &[interval, lowest, highest] : {std::tuple{666666LL, 0.3, 0.6}, {333333LL, 0.8, 1.0}}) {
        SCOPED_TRACE(interval);
        auto pin = OpenCapturePin(6, STATUS_SUCCESS, interval);
        ASSERT_TRUE(pin);
        ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
        std::vector<std::unique_ptr<streaming::Read>> reads;
        for (int i = 0; i < 6; ++i)
            reads.push_back(pin->StartRead(ImageBytes(6)));
        reads.front()->Wait();
        // Only reads queued from here on count: each then brings a frame
        // sent after this point (the reads queued before may already hold
        // earlier ones).
        const uint32_t sentBefore = camera_->FramesSent();
        int delivered = 0;
        for (int i = 0; i < 40; ++i) {
            reads.erase(reads.begin());
            reads.push_back(pin->StartRead(ImageBytes(6)));
            reads.front()->Wait();
            ++delivered;
        }
        for (const auto &read : reads)
            read->Wait();
        const double ratio = static_cast<double>(delivered) / (camera_->FramesSent() - sentBefore);
        EXPECT_GE(ratio, lowest);
        EXPECT_LE(ratio, highest);
        EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
        reads.clear();
        EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    }
}

TEST_F(StreamTest, FlaggedFramesSwitchSlowModeInAndSmallFramesOut)
{
    constexpr unsigned format = 5; // RGB24 320 x 240
    usb::SimulatedCamera::Faults flagged;
    flagged.flagEvery = 1;
    camera_->SetFaults(flagged);
    auto pin = OpenCapturePin(format);
    ASSERT_TRUE(pin);
    EXPECT_EQ(camera_->Reg(0x8700), 7) << "the fast clock";
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    Frames(*pin, format, 5);
    EXPECT_EQ(camera_->Reg(0x8700), 10) << "row 1's slow clock";
    EXPECT_EQ(camera_->Sensor(6), 0) << "row 1's slow timing";
    EXPECT_EQ(Context()->SlowMode.load(), 1);
    camera_->SetFaults({});
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    const auto got = Frames(*pin, format, 16);
    EXPECT_EQ(camera_->Reg(0x8700), 7) << "ten small frames later, fast again";
    EXPECT_EQ(camera_->Sensor(6), 6);
    EXPECT_EQ(Context()->SlowMode.load(), 0);
    int repeats = 0;
    for (size_t i = 1; i < got.size(); ++i)
        repeats += !got[i].empty() && got[i] == got[i - 1];
    EXPECT_GE(repeats, 2) << "the switch back repeats two outputs";
}

TEST_F(StreamTest, TheRevisionTwoBridgeDecodesTheFrameBeforeFromItsOwnCopy)
{
    // Reads one at a time lose frames: each frame then follows a gap in
    // the header numbers, and the frame before is decoded first in mode 2
    // from the worker's copy while the packet path fills its own buffers.
    camera_->SetRegister(0x8101, 2);
    auto pin = OpenCapturePin(4);
    ASSERT_TRUE(pin);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    std::vector<uint8_t> last;
    for (int i = 0; i < 8; ++i) {
        auto read = pin->StartRead(ImageBytes(4));
        ASSERT_EQ(read->Wait(), STATUS_SUCCESS);
        last.assign(read->data().begin(), read->data().end());
    }
    EXPECT_EQ(Context()->BridgeRevision, 2);
    ASSERT_EQ(last.size(), ImageBytes(4));
    const Pixel red = RgbAt(last, Sizes[0], 352 / 12, 288 / 6);
    EXPECT_GT(red.r, red.g + 40);
    EXPECT_GT(red.r, red.b + 40);
}

} // namespace
} // namespace rvcamvd::testing
