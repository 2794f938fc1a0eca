// The frames between the reader access library and the simulated reader.

#include "platform/readeraccess/usb/reader_frame.h"

#include <gtest/gtest.h>

namespace {

using namespace qrt;
using namespace qrt::frame;

TEST(ReaderFrame, FramesRoundTrip)
{
    const Command command{Slot::Sam, Operation::Exchange, {0x80, 0x84, 0, 0, 8}};
    // Slot 1, operation 3, then the length 5 as 05 00 ahead of the five APDU bytes.
    EXPECT_EQ(Encode(command), (Bytes{1, 3, 5, 0, 0x80, 0x84, 0, 0, 8}));
    const auto back = DecodeCommand(Encode(command));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->slot, Slot::Sam);
    EXPECT_EQ(back->payload, command.payload);

    // A length of 200 sets the top bit of its low byte, so a decoder that read it as signed would
    // fail here.
    const Answer answer{Slot::Card, Operation::PowerOn, Result::Ok, 3, Bytes(200, 0x3B)};
    const auto again = DecodeAnswer(Encode(answer));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->cardStatus, 3);
    EXPECT_EQ(again->payload.size(), 200u);
}

TEST(ReaderFrame, AnythingButExactlyOneFrameIsRefused)
{
    // Each entry breaks the frame in one way, and its name is printed when it is wrongly accepted.
    const struct {
        const char *name;
        Bytes bytes;
    } commands[] = {
        {"empty", {}},
        {"short header", {0, 3, 0}},
        {"unknown slot", {2, 3, 0, 0}},
        {"unknown operation", {0, 9, 0, 0}},
        {"operation zero", {0, 0, 0, 0}},
        {"length past the bytes", {0, 3, 2, 0, 1}},
        {"bytes past the length", {0, 3, 1, 0, 1, 2}},
        {"length over the largest payload",
         [] {
             // 06 01 is 262, one over the limit. The resize makes the real length agree, so only
             // the limit can refuse it.
             Bytes b{0, 3, 6, 1};
             b.resize(4 + 262);
             return b;
         }()},
    };
    for (const auto &c : commands)
        EXPECT_FALSE(DecodeCommand(c.bytes)) << c.name;
    EXPECT_FALSE(DecodeAnswer(Bytes{0, 1, 9, 0, 0, 0})) << "unknown result";
    EXPECT_FALSE(DecodeAnswer(Bytes{0, 1, 0, 0, 1})) << "short header";
    // An empty payload is still a whole frame.
    EXPECT_TRUE(DecodeAnswer(Bytes{0, 1, 0, 0, 0, 0}));
}

} // namespace
