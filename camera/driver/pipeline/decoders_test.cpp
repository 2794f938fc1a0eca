/*
 * Checks work area setup and the three frame decoders, first on hand-built bit streams whose
 * pixels can be worked out on paper, then on pictures coded by the encoders. UniformPacked
 * supplies packed frames of one sample value, and MosaicFrame assembles small mosaic frames bit by
 * bit, malformed ones included. A test that decodes several frames in a row keeps one TestArea,
 * because the dither phase and the raw-block flag pass from frame to frame there, so the order of
 * its decode calls matters.
 */
#include "camera/driver/pipeline/decoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "camera/driver/pipeline/encoders.h"
#include "camera/driver/pipeline/scene.h"
#include "camera/driver/pipeline/tables.h"
#include "camera/driver/pipeline/test_area.h"

namespace rvcam::pipeline {
namespace {

using testing::MakePicture;
using testing::Rgb24At;
using testing::TestArea;

// Sixteen zero bytes: these tests need the header for its length, since the coded data starts
// right after it.
std::vector<uint8_t> Header() { return std::vector<uint8_t>(FrameHeaderBytes, 0); }

TEST(WorkArea, SetUpRefusesMissingOrShortBuffersAndSizesItCannotTake)
{
    // The cases share buffers sized for 352 x 288, so the two smaller pictures are refused for
    // their dimensions: 168 is 10.5 blocks of 16, and 119 rows leave half a 2 x 2 block.
    std::vector<uint8_t> mosaic(MosaicBytes(352, 288)), luma(LumaBytes(352, 288));
    struct Case {
        const char *name;
        int width, height;
        size_t mosaicBytes, lumaBytes;
        bool ok;
    };
    const Case cases[] = {
        {"352 x 288 in exactly its buffers", 352, 288, mosaic.size(), luma.size(), true},
        {"mosaic one byte short", 352, 288, mosaic.size() - 1, luma.size(), false},
        {"luma one byte short", 352, 288, mosaic.size(), luma.size() - 1, false},
        {"no mosaic", 352, 288, 0, luma.size(), false},
        {"width not a whole number of blocks", 168, 120, mosaic.size(), luma.size(), false},
        {"odd height", 160, 119, mosaic.size(), luma.size(), false},
        {"wider than the camera", 368, 288, mosaic.size(), luma.size(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkArea area;
        // A size of 0 stands for a default span with no data pointer, not for an empty view of the
        // real buffer.
        const std::span<uint8_t> m = c.mosaicBytes == 0 ? std::span<uint8_t>() : std::span(mosaic).first(c.mosaicBytes);
        EXPECT_EQ(area.Setup(c.width, c.height, m, std::span(luma).first(c.lumaBytes)), c.ok);
        EXPECT_EQ(area.Ready(), c.ok);
    }
}

// A raw frame of packed samples, all of one value.
std::vector<uint8_t> UniformPacked(int width, int height, int bits, uint32_t sample)
{
    BitWriter w;
    // A 2 x 2 block takes six samples (four greens, one red, one blue), hence 3 / 2 per pixel: 176
    // x 144 gives 38016 samples, which at 6 bits are 28512 bytes.
    for (int i = 0; i < width * height * 3 / 2; ++i)
        w.Put(sample, bits);
    w.PadToWord();
    std::vector<uint8_t> raw = Header();
    raw.insert(raw.end(), w.Bytes().begin(), w.Bytes().end());
    return raw;
}

TEST(PackedDecoders, SixBitSamplesAreScaledAndDitheredWithinTheirStep)
{
    TestArea t(176, 144);
    ASSERT_TRUE(t.ready);
    std::vector<uint8_t> rgb(Rgb24Bytes(176, 144));
    // The largest 6-bit sample scales to 63 * 4 = 252, and the dither may add 0 to 3, so the
    // brightest result is exactly 255 and must not wrap.
    const std::vector<uint8_t> raw = UniformPacked(176, 144, 6, 63);
    EXPECT_EQ(DecodeA(t.area, raw, rgb), raw.size() - FrameHeaderBytes);
    EXPECT_EQ(*std::min_element(rgb.begin(), rgb.end()), 252);
    EXPECT_EQ(*std::max_element(rgb.begin(), rgb.end()), 255);
}

TEST(PackedDecoders, TheDitherPhaseTurnsFromFrameToFrame)
{
    TestArea t(176, 144);
    // Sample 32 scales to 32 * 4 = 128; whatever a pixel has above that is the dither alone.
    const std::vector<uint8_t> raw = UniformPacked(176, 144, 6, 32);
    std::vector<uint8_t> first(Rgb24Bytes(176, 144)), second(first.size());
    ASSERT_NE(DecodeA(t.area, raw, first), 0u);
    ASSERT_NE(DecodeA(t.area, raw, second), 0u);
    // Row 0, pixel 0, green: D[8] on the first frame, D[16] on the next.
    EXPECT_EQ(Rgb24At(first, 176, 144, 0, 0, Green), 128 + 3);
    EXPECT_EQ(Rgb24At(second, 176, 144, 0, 0, Green), 128 + 2);
    EXPECT_NE(first, second);
    // Four frames bring the phase round.
    std::vector<uint8_t> later(first.size());
    // These are frames 3, 4 and 5 of the same area; the fifth has the phase of the first, and its
    // picture stays in the buffer for the comparison.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(DecodeA(t.area, raw, later), 0u);
    EXPECT_EQ(later, first);
}

TEST(PackedDecoders, RoundTripTheEncodedSceneWithinTheSampleStep)
{
    struct Case {
        int width, height;
        int tolerance;
    };
    // Decoder A loses the low two bits and adds 0 to 3: a value of 131 is sent as 32 and comes
    // back as 128 to 131, at most 3 off. Decoder B gets all eight bits and must be exact.
    for (const Case &c : {Case{176, 144, 3}, Case{160, 120, 0}}) {
        SCOPED_TRACE(c.width);
        TestArea t(c.width, c.height);
        // Blocks of one colour, so that the block's red and blue are exact.
        const Picture scene = Scene(c.width, c.height).Render(5);
        // Red and blue are taken from the block's top left pixel. The encoder sends their block
        // mean, and four equal values v give (4v + 2) / 4 = v, so averaging adds no error of its
        // own.
        const Picture blocky = MakePicture(c.width, c.height, [&](int x, int y, Channel ch) {
            return ch == Green ? scene.At(x, y, ch) : scene.At(x & ~1, y & ~1, ch);
        });
        const std::vector<uint8_t> raw = c.width == 176 ? EncodeA(blocky, FrameHeader{})
                                                        : EncodeB(blocky, FrameHeader{});
        std::vector<uint8_t> rgb(Rgb24Bytes(c.width, c.height));
        ASSERT_NE((c.width == 176 ? DecodeA : DecodeB)(t.area, raw, rgb), 0u);
        int worst = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (Channel ch : {Red, Green, Blue})
                    worst = std::max(worst, std::abs(Rgb24At(rgb, c.width, c.height, x, y, ch) - blocky.At(x, y, ch)));
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(PackedDecoders, RejectShortFramesSmallOutputsAndNoSetUp)
{
    TestArea t(160, 120);
    // At 8 bits this is exactly 28800 coded bytes with no padding, so a frame one byte short has
    // lost a real sample.
    const std::vector<uint8_t> raw = UniformPacked(160, 120, 8, 7);
    std::vector<uint8_t> rgb(Rgb24Bytes(160, 120), 0xEE);
    struct Case {
        const char *name;
        size_t rawBytes;
        size_t outBytes;
    };
    for (const Case &c : {Case{"one byte short", raw.size() - 1, rgb.size()}, Case{"header only", 16, rgb.size()},
                          Case{"no header", 10, rgb.size()}, Case{"output short", raw.size(), rgb.size() - 1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeB(t.area, std::span(raw).first(c.rawBytes), std::span(rgb).first(c.outBytes)), 0u);
    }
    WorkArea unset;
    EXPECT_EQ(DecodeB(unset, raw, rgb), 0u);
    // The full frame still decodes in the same area after the four rejections, so a rejected frame
    // does not spoil the area for the next one.
    EXPECT_EQ(DecodeB(t.area, raw, rgb), raw.size() - FrameHeaderBytes);
}

// Hand-made mosaic frames of 32 x 6: literal rows 0 and 1, then the coded
// rows 2 .. 5 of two blocks each.
class MosaicFrame {
public:
    // The literal rows are whole bytes and are kept apart from the bit stream; Raw joins the two.
    MosaicFrame(uint8_t row0 = 100, uint8_t row1 = 100) : raw_(Header())
    {
        raw_.insert(raw_.end(), Width, row0);
        raw_.insert(raw_.end(), Width, row1);
    }
    static constexpr int Width = 32;
    static constexpr int Height = 6;

    // A row's first block: mode, two literal pixels; then codes.
    MosaicFrame &First(bool level, uint8_t x0, uint8_t x1)
    {
        // The mode bit comes before the literals. As these two pixels belong to the block, 14
        // codes complete it, not 16.
        bits_.Put(level ? 1 : 0, 1);
        bits_.Put(x0, 8);
        bits_.Put(x1, 8);
        return *this;
    }
    // Starts a later block of the row, which has no literals and so needs 16 codes.
    MosaicFrame &Mode(bool level)
    {
        bits_.Put(level ? 1 : 0, 1);
        return *this;
    }
    MosaicFrame &Bits(uint32_t bits, int count)
    {
        bits_.Put(bits, count);
        return *this;
    }
    // Each zero bit is a complete code for error 0, so the pixel becomes its prediction.
    MosaicFrame &Zeros(int count)
    {
        for (int i = 0; i < count; ++i)
            bits_.Put(0, 1);
        return *this;
    }
    // Rows of blocks coded as zero codes only.
    MosaicFrame &FlatRows(int rows, uint8_t x0, uint8_t x1)
    {
        // A row is 2 literals + 14 codes, then 16 codes: 32 pixels in 17 + 14 + 1 + 16 = 48 bits.
        for (int r = 0; r < rows; ++r)
            First(false, x0, x1).Zeros(14).Mode(false).Zeros(16);
        return *this;
    }
    std::vector<uint8_t> Raw(uint32_t marker = 0x90) const
    {
        // The marker and padding go into a copy, so the builder itself stays open for more rows.
        BitWriter w = bits_;
        w.Put(marker, 8);
        w.PadToWord();
        std::vector<uint8_t> raw = raw_;
        raw.insert(raw.end(), w.Bytes().begin(), w.Bytes().end());
        return raw;
    }

private:
    std::vector<uint8_t> raw_;
    // The coded rows follow each other without alignment; padding comes once, after the marker.
    BitWriter bits_;
};

// x and y may be negative or past the picture's edge, which is how the mirror test reads the
// margins.
uint8_t At(WorkArea &a, int x, int y) { return a.MosaicRow(y)[x]; }

// All 90, the last block of levels (index 8: 100).
std::vector<uint8_t> EndingInALevelBlock()
{
    // Three flat rows and a predictive first block come before the level block, since it is the
    // frame's last block that decides the raw-block flag.
    MosaicFrame f(90, 90);
    f.FlatRows(3, 90, 90).First(false, 90, 90).Zeros(14).Mode(true);
    for (int i = 0; i < 16; ++i)
        f.Bits(8, 4);
    return f.Raw();
}

TEST(MosaicDecoder, ZeroCodesReproduceThePredictionAndEndOnTheBlockBoundary)
{
    TestArea t(MosaicFrame::Width, MosaicFrame::Height);
    ASSERT_TRUE(t.ready);
    // With all neighbours at 100 the prediction is (300 + 300 - 200) >> 2 = 100. Four rows of 48
    // bits end on a word boundary, so the marker starts a fresh word.
    const std::vector<uint8_t> raw = MosaicFrame(100, 100).FlatRows(4, 100, 100).Raw();
    ASSERT_TRUE(DecodeC(t.area, raw, 0));
    for (int y = 0; y < MosaicFrame::Height; ++y)
        for (int x = 0; x < MosaicFrame::Width; ++x)
            ASSERT_EQ(At(t.area, x, y), 100) << x << "," << y;
    EXPECT_FALSE(t.area.rawBlockFlag);
}

TEST(MosaicDecoder, CodesAddToThePredictionAndClamp)
{
    struct Case {
        const char *name;
        uint8_t literal; // the whole neighbourhood, so the prediction equals it
        uint32_t bits;
        int length;
        int expected;
    };
    const Case cases[] = {
        {"+4", 100, 0b101, 3, 104},
        {"-16", 100, 0b11001, 5, 84},
        {"-36", 100, 0b1000010, 7, 64},
        {"+112", 100, 0b1001111, 7, 212},
        {"-E[0]", 200, 0b100100010000, 12, 56},
        {"-E[8] adds 144", 50, 0b100100011000, 12, 194},
        {"+128 clamps", 250, 0b10000001, 8, 255},
        {"-128 clamps", 5, 0b10000000, 8, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestArea t(MosaicFrame::Width, MosaicFrame::Height);
        MosaicFrame f(c.literal, c.literal);
        // The code under test is for pixel (2, 2), the first after the literals; 13 zero codes
        // then fill the block.
        f.First(false, c.literal, c.literal).Bits(c.bits, c.length).Zeros(13).Mode(false).Zeros(16);
        const std::vector<uint8_t> raw = f.FlatRows(3, c.literal, c.literal).Raw();
        ASSERT_TRUE(DecodeC(t.area, raw, 0));
        EXPECT_EQ(At(t.area, 2, 2), c.expected);
        // Its neighbour two to the right predicts from it.
        EXPECT_EQ(At(t.area, 4, 2), Clamp8((3 * c.expected + 3 * c.literal - 2 * c.literal) >> 2));
    }
}

TEST(MosaicDecoder, RejectsBadMarkersInvalidCodesAndShortStreams)
{
    TestArea t(MosaicFrame::Width, MosaicFrame::Height);
    const std::vector<uint8_t> good = MosaicFrame().FlatRows(4, 100, 100).Raw();
    // The unaltered frame must decode first, so that the rejections below can be put down to the
    // change made in each.
    ASSERT_TRUE(DecodeC(t.area, good, 0));
    struct Case {
        const char *name;
        std::vector<uint8_t> raw;
    };
    MosaicFrame invalid;
    // 0x90 is the end marker's own pattern; where a pixel's code is due it is invalid.
    invalid.First(false, 1, 2).Bits(0x90, 8).Zeros(13).Mode(false).Zeros(16).FlatRows(3, 1, 2);
    // Cutting two bytes removes exactly the marker and its padding. Forty bytes hold the header
    // and 24 of the 64 literal pixels. With three rows, the 16 bits left cannot even supply the 17
    // that open the fourth row.
    const Case cases[] = {
        {"end marker 10010001", MosaicFrame().FlatRows(4, 100, 100).Raw(0x91)},
        {"invalid code in a row", invalid.Raw()},
        {"stream cut before the marker", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"literal rows cut", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"rows missing", MosaicFrame().FlatRows(3, 100, 100).Raw()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DecodeC(t.area, c.raw, 0));
    }
    WorkArea unset;
    EXPECT_FALSE(DecodeC(unset, good, 0));
}

TEST(MosaicDecoder, MirrorsTheMarginsOfADecodedFrame)
{
    TestArea t(MosaicFrame::Width, MosaicFrame::Height);
    // Rows of distinct literal pixels; level blocks make every pixel differ.
    MosaicFrame f(10, 20);
    for (int r = 0; r < 4; ++r) {
        f.First(true, static_cast<uint8_t>(30 + r), static_cast<uint8_t>(40 + r));
        for (int i = 0; i < 14; ++i)
            f.Bits(static_cast<uint32_t>((i + r) % 16), 4);
        f.Mode(true);
        // As 3 and 16 share no factor, the 16 pixels of the block take 16 different level indices,
        // shifted by one per row, so that a margin copied from the wrong column or row shows up.
        for (int i = 0; i < 16; ++i)
            f.Bits(static_cast<uint32_t>((i * 3 + r) % 16), 4);
    }
    ASSERT_TRUE(DecodeC(t.area, f.Raw(), 0));
    EXPECT_TRUE(t.area.rawBlockFlag);
    const int w = MosaicFrame::Width, h = MosaicFrame::Height;
    for (int y = -2; y <= h + 2; ++y) {
        // The edge row itself is not repeated: with h = 6, rows 6, 7 and 8 come from rows 4, 3 and
        // 2.
        const int source = y == -1 ? 1 : y == -2 ? 2 : y == h ? h - 2 : y == h + 1 ? h - 3 : y == h + 2 ? h - 4 : y;
        // The loop also runs on the margin rows, so the corners are checked as mirrored both ways.
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(At(t.area, -k, y), At(t.area, k, source)) << y;
            EXPECT_EQ(At(t.area, w - 1 + k, y), At(t.area, w - 1 - k, source)) << y;
        }
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(At(t.area, x, y), At(t.area, x, source)) << x << "," << y;
    }
}

TEST(MosaicDecoder, ModeTwoPredictsFromQuantisedRowsAfterALevelBlockAndKeepsTheRowsSent)
{
    TestArea t(MosaicFrame::Width, MosaicFrame::Height);
    // A frame ending in a level block sets the flag.
    ASSERT_TRUE(DecodeC(t.area, EndingInALevelBlock(), 2));
    ASSERT_TRUE(t.area.rawBlockFlag);

    // Literal rows of 90 predict as Q[90] = 87 in mode 2.
    const std::vector<uint8_t> next = MosaicFrame(90, 90).FlatRows(4, 90, 90).Raw();
    ASSERT_TRUE(DecodeC(t.area, next, 2));
    EXPECT_EQ(LevelQuantiser()[90], 87);
    // That is (270 + 261 - 180) >> 2 = 351 >> 2 = 87. The pixel two up and two left is in column
    // 0, which is not quantised.
    EXPECT_EQ(At(t.area, 2, 2), (3 * 90 + 3 * 87 - 2 * 90) >> 2); // x - 2 is literal, the row above quantised
    EXPECT_EQ(At(t.area, 5, 0), 90);                              // the rows keep what was sent
    EXPECT_FALSE(t.area.rawBlockFlag);

    // Without the flag mode 2 predicts from the rows as sent.
    ASSERT_TRUE(DecodeC(t.area, next, 2));
    // The previous frame ended in a predictive block and cleared the flag, so the same bytes now
    // predict 360 >> 2 = 90.
    EXPECT_EQ(At(t.area, 2, 2), 90);
}

TEST(MosaicDecoder, AFailedFrameRestoresTheLiteralRowsAndKeepsTheFlag)
{
    TestArea t(MosaicFrame::Width, MosaicFrame::Height);
    ASSERT_TRUE(DecodeC(t.area, EndingInALevelBlock(), 2));
    // Ends in predictive blocks, but with a bad marker.
    EXPECT_FALSE(DecodeC(t.area, MosaicFrame(90, 90).FlatRows(4, 90, 90).Raw(0x91), 2));
    // The flag was set, so this frame was predicted from rows quantised to 87; reading 90 shows
    // that the sent values were put back despite the failure.
    EXPECT_EQ(At(t.area, 5, 0), 90);
    EXPECT_EQ(At(t.area, 5, 1), 90);
    // The rejected frame's last block was predictive, so the flag would be false here had it been
    // taken over before the marker was checked.
    EXPECT_TRUE(t.area.rawBlockFlag);
}

TEST(MosaicDecoder, DecodesWhatTheEncoderSentExactly)
{
    // Noise and the scene: every code of the table gets used.
    std::mt19937 random(7);
    const Picture noise = MakePicture(352, 288, [&](int, int, Channel) { return static_cast<uint8_t>(random()); });
    const Picture scene = Scene(320, 240).Capture(3, SensorExposure{0x10C8, 20});
    for (const Picture *p : {&noise, &scene}) {
        for (int mode : {0, 2}) {
            // The trace number joins width and mode: 3522 is the noise picture in mode 2.
            SCOPED_TRACE(p->width * 10 + mode);
            TestArea t(p->width, p->height);
            // Area and encoder are both new for each mode and both live through the two frames, so
            // their flags start equal and must stay in step.
            EncoderC encoder;
            // Two frames, so that mode 2 runs with the flag as the first left it.
            for (uint32_t frame = 0; frame < 2; ++frame) {
                const std::vector<uint8_t> raw = encoder.Encode(*p, FrameHeader{}, mode);
                ASSERT_TRUE(DecodeC(t.area, raw, mode));
                EXPECT_EQ(t.area.rawBlockFlag, encoder.RawBlockFlag());
                for (int y = 0; y < p->height; ++y)
                    for (int x = 0; x < p->width; ++x)
                        ASSERT_EQ(At(t.area, x, y), encoder.Decoded()[static_cast<size_t>(y) * p->width + x])
                            << x << "," << y;
            }
        }
    }
}

TEST(MosaicDecoder, TheEncodedSceneStaysCloseToTheSensorMosaic)
{
    const Picture scene = Scene(352, 288).Capture(0, SensorExposure{0x10C8, 20});
    EncoderC encoder;
    encoder.Encode(scene, FrameHeader{}, 0);
    // No decoder runs here: this measures the encoder's own loss, and the test above ties its
    // reconstruction to the decoder's output.
    long total = 0;
    for (int y = 0; y < 288; ++y)
        for (int x = 0; x < 352; ++x)
            total += std::abs(encoder.Decoded()[static_cast<size_t>(y) * 352 + x] - scene.Mosaic(x, y));
    // The limit is a mean absolute error under 3 per pixel, taken over 101376 pixels.
    EXPECT_LT(static_cast<double>(total) / (352 * 288), 3.0);
}

}
}
