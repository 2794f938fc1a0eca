// The packet path on its own: which packets count, the sequence bytes,
// what a frame's length is made of and the verdict it hands over.

#include <gtest/gtest.h>

#include <vector>

#include "camera/driver/minidriver/camera_context.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/testing/kernel_test.h"

namespace rvcamvd {
namespace {

constexpr ULONG PacketBytes = 64;

class PacketTest : public kernel::testing::KernelTest {
protected:
    PacketTest()
    {
        for (int i = 0; i < 3; ++i) {
            copies_[i].assign(PacketCopyBytes, 0);
            c_.PacketCopy[i] = copies_[i].data();
        }
        KeInitializeSpinLock(&c_.PreviousLock);
        c_.PacketSize = PacketBytes;
        c_.Width = 352;
        c_.FrameInterval = 500000;
    }

    // One packet: its sequence byte, length and status; the valid bytes
    // the path answers.
    ULONG FeedPacket(UCHAR sequence, ULONG length, USBD_STATUS status = USBD_STATUS_SUCCESS, UCHAR flags = 0)
    {
        std::vector<UCHAR> data(PacketBytes, 0x11);
        data[0] = sequence;
        data[1] = flags;
        USBD_ISO_PACKET_DESCRIPTOR descriptor{0, length, status};
        USBD_ISO_PACKET_DESCRIPTOR sync{};
        UCHAR syncByte = 0;
        BOOLEAN complete = FALSE;
        ULONG packetFlags = 0, offset = 0;
        const kernel::IrqlScope dispatch(DISPATCH_LEVEL);
        const ULONG valid = OnUsbPacket(nullptr, &c_, &frameContext_, &sync, &syncByte, &descriptor, data.data(),
                                        &complete, &packetFlags, &offset);
        completed_ += complete ? 1 : 0;
        return valid;
    }

    CameraContext c_;
    std::vector<UCHAR> copies_[3];
    ULONG frameContext_ = 0;
    int completed_ = 0;
};

TEST_F(PacketTest, GoodAndBadPacketsAndTheSequence)
{
    struct Step {
        UCHAR sequence;
        ULONG length;
        USBD_STATUS status;
        ULONG valid;
    };
    const Step steps[] = {
        {0, PacketBytes, USBD_STATUS_SUCCESS, PacketBytes},  // frame start
        {1, PacketBytes, USBD_STATUS_SUCCESS, PacketBytes},  // in order
        {2, PacketBytes, USBD_STATUS_SUCCESS, PacketBytes},  //
        {4, PacketBytes, USBD_STATUS_SUCCESS, PacketBytes},  // a gap: one error
        {5, PacketBytes, USBD_STATUS_SUCCESS, PacketBytes},  // the expected number lags: another
        {255, PacketBytes, USBD_STATUS_SUCCESS, 0},          // filler: nothing counted
        {6, PacketBytes - 1, USBD_STATUS_SUCCESS, 0},        // short without the short status: bad
        {6, PacketBytes, USBD_STATUS_DEV_NOT_RESPONDING, 0}, // failed: bad
        {6, 20, USBD_STATUS_ISO_SHORT_PACKET, 20},           // a good short packet
    };
    for (const Step &s : steps)
        EXPECT_EQ(FeedPacket(s.sequence, s.length, s.status), s.valid) << int(s.sequence);
    // The expected number counts on from its own value: every packet
    // after the gap is out of sequence.
    EXPECT_EQ(c_.PacketErrors, 5u) << "three out of sequence, two bad";
    // The short packet adds the bytes it carried.
    EXPECT_EQ(c_.PacketCopyLength[1], 5 * (PacketBytes - 1) + 19);
    EXPECT_EQ(FeedPacket(0, PacketBytes), PacketBytes);
    EXPECT_EQ(frameContext_, FrameBad) << "the frame with errors is handed over as bad";
    EXPECT_EQ(c_.PacketCopyLength[2], 5 * (PacketBytes - 1) + 19) << "the last complete frame";
    FeedPacket(1, PacketBytes);
    EXPECT_EQ(FeedPacket(0, PacketBytes), PacketBytes);
    EXPECT_EQ(frameContext_, FrameGood);
    EXPECT_EQ(c_.PacketErrors, 0u);
    EXPECT_EQ(completed_, 3);
}

TEST_F(PacketTest, AFlaggedHeaderSpoilsTheFrameBeforeAndCountsTowardsSlowMode)
{
    FeedPacket(0, PacketBytes);
    FeedPacket(0, PacketBytes, USBD_STATUS_SUCCESS, 0x80);
    EXPECT_EQ(frameContext_, FrameBad);
    FeedPacket(0, PacketBytes, USBD_STATUS_SUCCESS, 0x80);
    EXPECT_EQ(c_.FlaggedFrames, 2);
    FeedPacket(0, PacketBytes);
    EXPECT_EQ(c_.FlaggedFrames, 0);
    EXPECT_EQ(frameContext_, FrameGood);
    c_.SlowMode = 1;
    FeedPacket(0, PacketBytes, USBD_STATUS_SUCCESS, 0x80);
    EXPECT_EQ(frameContext_, FrameGood) << "slow mode takes the flag for granted";
}

TEST_F(PacketTest, TheStatisticsOfTheFirstPacketGoToTheEngine)
{
    std::vector<UCHAR> data(PacketBytes, 0);
    for (int i = 0; i < 8; ++i)
        data[7 + i] = static_cast<UCHAR>(10 + i);
    USBD_ISO_PACKET_DESCRIPTOR descriptor{0, PacketBytes, USBD_STATUS_SUCCESS}, sync{};
    UCHAR syncByte = 0;
    BOOLEAN complete = FALSE;
    ULONG flags = 0, offset = 0;
    const kernel::IrqlScope dispatch(DISPATCH_LEVEL);
    OnUsbPacket(nullptr, &c_, nullptr, &sync, &syncByte, &descriptor, data.data(), &complete, &flags, &offset);
    const rvcam::pipeline::FrameStatistics s = StatisticsOf(c_.Statistics);
    EXPECT_EQ(s.window2, (rvcam::pipeline::WindowStatistics{10, 11, 12, 13}));
    EXPECT_EQ(s.window1, (rvcam::pipeline::WindowStatistics{14, 15, 16, 17}));
    EXPECT_EQ(c_.StatisticsBusy, 0) << "the engine may read them";
}

} // namespace
} // namespace rvcamvd
