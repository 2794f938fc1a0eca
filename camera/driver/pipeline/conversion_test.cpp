/*
 * Checks the colour conversion of small and large frames, the sharpening and the I420 to RGB24
 * step. The large-frame path is compared byte for byte with a slow pixel-by-pixel reference on
 * noise, a rendered scene and hard edges, while smaller tests pin single rules with values that
 * can be worked out by hand. Large-frame tests that convert a picture first load a mosaic with
 * mirrored margins into a work area; small-frame tests pass an RGB24 picture instead and use the
 * area for its work planes. Random input comes from fixed seeds, so a failure repeats on the next
 * run.
 */
#include "camera/driver/pipeline/conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "camera/driver/pipeline/decoders.h"
#include "camera/driver/pipeline/encoders.h"
#include "camera/driver/pipeline/large_frame_reference.h"
#include "camera/driver/pipeline/scene.h"
#include "camera/driver/pipeline/tables.h"
#include "camera/driver/pipeline/test_area.h"

namespace rvcam::pipeline {
namespace {

using testing::MakePicture;
using testing::Rgb24At;
using testing::TestArea;

// A picture's exact mosaic in a work area, margins mirrored.
void LoadMosaic(TestArea &t, const Picture &p)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            t.area.MosaicRow(y)[x] = p.Mosaic(x, y);
    // The margins are copies of pixels near the border, so they can be filled only after all rows
    // are in place.
    MirrorMosaic(t.area);
}

TEST(LargeFrame, UniformGreyGivesAUniformPicture)
{
    TestArea t(320, 240);
    LoadMosaic(t, MakePicture(320, 240, [](int, int, Channel) { return uint8_t{128}; }));
    std::vector<uint8_t> rgb(Rgb24Bytes(320, 240));
    // Strength 3 keeps the sharpening in play: a uniform luma must draw no correction from it.
    ASSERT_TRUE(LargeFrameToRgb24(t.area, rgb, ToneSteps{}, LargeFrameMatrix, 3));
    // 128 -> tone 172 -> matrix (48 - 16) * 172 / 32 = 172.
    for (uint8_t v : rgb)
        ASSERT_EQ(v, ToneCurve[128]);
    // Visits the red and blue sites, which are the odd columns of even rows and the even columns
    // of odd rows. Green sites are left out because green needs no interpolation there.
    for (int y = 0; y < 240; ++y)
        for (int x = y % 2 == 0 ? 1 : 0; x < 320; x += 2)
            ASSERT_EQ(t.area.FlatRow(y)[x], 1) << x << "," << y;
}

TEST(LargeFrame, GreenFollowsAVerticalEdge)
{
    // Columns 0 to 159 are dark and 160 to 319 bright. Both sites checked below have a same-colour
    // neighbour two columns away on the other side of the edge: 159 for the red one at 161, and
    // 160 for the blue one at 158.
    TestArea t(320, 240);
    // Left half dark, right half bright, in every channel.
    const Picture edge = MakePicture(320, 240, [](int x, int, Channel) { return uint8_t(x < 160 ? 0 : 255); });
    LoadMosaic(t, edge);
    std::vector<uint8_t> rgb(Rgb24Bytes(320, 240));
    ASSERT_TRUE(LargeFrameToRgb24(t.area, rgb, ToneSteps{}, LargeFrameMatrix, 0));
    // The red site just right of the edge on an even row: green from above
    // and below (bright), not from across the edge.
    EXPECT_EQ(t.area.FlatRow(10)[161], 0);
    EXPECT_EQ(t.area.GreenRow(10)[161], 255);
    // The blue site just left of it on an odd row: dark.
    EXPECT_EQ(t.area.GreenRow(11)[158], 0);
    // These columns are 60 and 40 away from the edge, where 0 and 255 must come through the tone
    // curve and the matrix unchanged.
    EXPECT_EQ(Rgb24At(rgb, 320, 240, 100, 10, Green), 0);
    EXPECT_EQ(Rgb24At(rgb, 320, 240, 200, 10, Green), 255);
}

// The row-wise path against the pixel-by-pixel one, on mosaics that reach
// every branch: noise, the scene, and hard edges.
TEST(LargeFrame, MatchesThePixelByPixelReference)
{
    std::mt19937 random(11);
    const Picture noise = MakePicture(352, 288, [&](int, int, Channel) { return static_cast<uint8_t>(random()); });
    const Picture scene = Scene(352, 288).Capture(9, SensorExposure{0x10C8, 20});
    // Blocks of 7 by 5 pixels with the values 0, 120 and 240, shifted by one step from channel to
    // channel. Neither block side is a multiple of the two-pixel mosaic period, so edges fall on
    // different site colours.
    const Picture steps = MakePicture(320, 240,
                                      [](int x, int y, Channel c) { return uint8_t(((x / 7 + y / 5 + c) % 3) * 120); });
    for (const Picture *p : {&noise, &scene, &steps}) {
        for (int strength : {0, 3, 9}) {
            SCOPED_TRACE(::testing::Message() << p->width << " strength " << strength);
            const int w = p->width, h = p->height;
            // Each path has its own area, so neither can pick up work planes that the other has
            // filled.
            TestArea fast(w, h), slow(w, h);
            LoadMosaic(fast, *p);
            LoadMosaic(slow, *p);
            std::vector<uint8_t> a(Rgb24Bytes(w, h)), b(a.size());
            ASSERT_TRUE(LargeFrameToRgb24(fast.area, a, ToneSteps{}, LargeFrameMatrix, strength));
            testing::ReferenceLargeToRgb24(slow.area, b, strength);
            ASSERT_EQ(a, b);
            // The I420 run reuses the loaded mosaic. That works because the default tone steps
            // have no global step, which would have changed the mosaic in place during the RGB24
            // run.
            std::vector<uint8_t> c(I420Bytes(w, h)), d(c.size());
            ASSERT_TRUE(LargeFrameToI420(fast.area, c, ToneSteps{}, LargeFrameMatrix, strength));
            testing::ReferenceLargeToI420(slow.area, d, strength);
            ASSERT_EQ(c, d);
        }
    }
}

// Every width the area takes steps the row loops by whole and half
// vectors differently, and the smallest heights leave the sharpening one
// row to work on: noise at such sizes against the pixel-by-pixel path.
TEST(LargeFrame, MatchesTheReferenceAtEverySizeTheAreaTakes)
{
    // Widths are multiples of 16 and heights are even. After steps of 32 columns, 32 and 352 leave
    // nothing over, while the other widths leave 16.
    const struct {
        int w, h;
    } sizes[] = {{16, 6}, {32, 8}, {48, 6}, {80, 14}, {208, 150}, {336, 286}, {352, 22}};
    std::mt19937 random(5);
    for (const auto &size : sizes) {
        const Picture noise = MakePicture(size.w, size.h,
                                          [&](int, int, Channel) { return static_cast<uint8_t>(random()); });
        for (int strength : {0, 7}) {
            SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " strength " << strength);
            TestArea fast(size.w, size.h), slow(size.w, size.h);
            // Stops before any mosaic row is written if an area did not accept the size.
            ASSERT_TRUE(fast.ready && slow.ready);
            LoadMosaic(fast, noise);
            LoadMosaic(slow, noise);
            std::vector<uint8_t> a(Rgb24Bytes(size.w, size.h)), b(a.size());
            ASSERT_TRUE(LargeFrameToRgb24(fast.area, a, ToneSteps{}, LargeFrameMatrix, strength));
            testing::ReferenceLargeToRgb24(slow.area, b, strength);
            ASSERT_EQ(a, b);
            std::vector<uint8_t> c(I420Bytes(size.w, size.h)), d(c.size());
            ASSERT_TRUE(LargeFrameToI420(fast.area, c, ToneSteps{}, LargeFrameMatrix, strength));
            testing::ReferenceLargeToI420(slow.area, d, strength);
            ASSERT_EQ(c, d);
        }
    }
}

TEST(LargeFrame, AGlobalToneStepGoesThroughTheMosaicFirst)
{
    const Picture scene = Scene(320, 240).Capture(2, SensorExposure{0x10C8, 20});
    TestArea toned(320, 240), plain(320, 240);
    LoadMosaic(toned, scene);
    LoadMosaic(plain, scene);
    std::array<uint8_t, 256> invert{};
    for (int i = 0; i < 256; ++i)
        invert[i] = static_cast<uint8_t>(255 - i);
    // The margins were mirrored before this loop. A table maps equal bytes to equal bytes, so a
    // mirrored copy still matches its source pixel.
    for (uint8_t &v : plain.mosaic)
        v = invert[v];
    ToneSteps global;
    global.global = true;
    // The steps hold a bare pointer, so the array has to outlive the conversion call.
    global.globalTable = invert.data();
    std::vector<uint8_t> a(I420Bytes(320, 240)), b(a.size());
    ASSERT_TRUE(LargeFrameToI420(toned.area, a, global, LargeFrameMatrix, 3));
    ASSERT_TRUE(LargeFrameToI420(plain.area, b, ToneSteps{}, LargeFrameMatrix, 3));
    EXPECT_EQ(a, b);
}

TEST(LargeFrame, RefusesOutputsTooSmall)
{
    TestArea t(320, 240);
    // One byte short of the 320 * 240 * 3 / 2 = 115200 that I420 needs, and about half of what
    // RGB24 needs. The fill value shows whether a refused call wrote anything.
    std::vector<uint8_t> out(I420Bytes(320, 240) - 1, 0xAB);
    EXPECT_FALSE(LargeFrameToI420(t.area, out, ToneSteps{}, LargeFrameMatrix, 3));
    EXPECT_FALSE(LargeFrameToRgb24(t.area, out, ToneSteps{}, LargeFrameMatrix, 3));
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xAB));
}

TEST(SmallFrame, TheMatrixClampsAPureRed)
{
    TestArea t(160, 120);
    std::vector<uint8_t> rgb(Rgb24Bytes(160, 120));
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 0;
        rgb[i + 1] = 0;
        rgb[i + 2] = 255;
    }
    ToneSteps none;
    // With both tone steps off, the matrix sees 0, 0, 255 directly. Red becomes about 1.3 * 255 =
    // 331 and is clamped to 255; blue and green become about -0.15 * 255 = -38 and are clamped to
    // 0.
    none.perChannel = false;
    ASSERT_TRUE(SmallFrameToRgb24(t.area, rgb, none, SmallFrameMatrix, 0));
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 255);
}

TEST(SmallFrame, ToneStepsRunGlobalThenPerChannel)
{
    TestArea a(160, 120), b(160, 120);
    const Picture scene = Scene(160, 120).Capture(2, SensorExposure{0x10C8, 20});
    std::vector<uint8_t> toned(Rgb24Bytes(160, 120));
    ASSERT_NE(DecodeB(a.area, EncodeB(scene, FrameHeader{}), toned), 0u);
    // Copied before either conversion, because the RGB24 form works in place.
    std::vector<uint8_t> plain = toned;
    std::array<uint8_t, 256> invert{}, halve{};
    for (int i = 0; i < 256; ++i) {
        invert[i] = static_cast<uint8_t>(255 - i);
        halve[i] = static_cast<uint8_t>(i / 2);
    }
    // By hand: inverted, then the green halved, the other channels on the
    // fixed curve.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = i % 3 == 1 ? halve[invert[plain[i]]] : ToneCurve[invert[plain[i]]];
    ToneSteps steps;
    steps.global = true;
    steps.globalTable = invert.data();
    // Blue and red keep their null tables and so fall back to the fixed curve, as in the loop
    // above.
    steps.green = halve.data();
    ToneSteps none;
    none.perChannel = false;
    ASSERT_TRUE(SmallFrameToRgb24(a.area, toned, steps, SmallFrameMatrix, 2));
    // Area b has decoded nothing; the small-frame path takes its pixels from the span, not from
    // the mosaic. With no tone steps left, matrix and sharpening are all that is applied to the
    // hand-toned picture.
    ASSERT_TRUE(SmallFrameToRgb24(b.area, plain, none, SmallFrameMatrix, 2));
    EXPECT_EQ(toned, plain);
}

TEST(SmallFrame, WhiteBlocksGiveTheTruncatedLumaAndChroma)
{
    TestArea t(160, 120);
    const std::vector<uint8_t> white(Rgb24Bytes(160, 120), 255);
    std::vector<uint8_t> i420(I420Bytes(160, 120));
    ASSERT_TRUE(RgbToI420(t.area, white, i420));
    // RgbToI420 fills the luma work plane and the chroma planes. The Y plane is written here, so
    // the call is needed even at strength 0.
    ASSERT_TRUE(SharpenLuma(t.area, i420, 0));
    EXPECT_EQ(i420[0], 254);
    // U starts after the 19200 luma bytes, and V another 4800 bytes later, at 24000.
    EXPECT_EQ(i420[160 * 120], 129);
    EXPECT_EQ(i420[160 * 120 * 5 / 4], 129);
}

TEST(SmallFrame, TheI420FormAgreesWithTheRgbFormWithoutSharpening)
{
    TestArea a(176, 144), b(176, 144);
    const Picture scene = Scene(176, 144).Capture(1, SensorExposure{0x10C8, 20});
    std::vector<uint8_t> rgb(Rgb24Bytes(176, 144));
    ASSERT_NE(DecodeA(a.area, EncodeA(scene, FrameHeader{}), rgb), 0u);
    std::vector<uint8_t> copy = rgb;
    std::vector<uint8_t> i420(I420Bytes(176, 144)), back(rgb.size());
    ASSERT_TRUE(SmallFrameToRgb24(a.area, rgb, ToneSteps{}, SmallFrameMatrix, 0));
    ASSERT_TRUE(SmallFrameToI420(b.area, copy, i420, ToneSteps{}, SmallFrameMatrix, 0));
    ASSERT_TRUE(I420ToRgb24(i420, back, 176, 144));
    // The same pixels in both forms (the I420 form's picture is toned and
    // matrixed in place); its round trip through 4:2:0 stays near them in
    // flat parts.
    EXPECT_EQ(rgb, copy);
    EXPECT_NEAR(Rgb24At(back, 176, 144, 10, 100, Green), Rgb24At(rgb, 176, 144, 10, 100, Green), 3);
}

TEST(Sharpening, StrengthZeroChangesNothingAndWeakResponsesAreIgnored)
{
    TestArea t(32, 8);
    std::vector<uint8_t> i420(I420Bytes(32, 8));
    // Sharpens a black plane with just two pixels set, so the kernel response at the centre
    // depends on those two values. It uses EXPECT_TRUE because ASSERT_TRUE returns without a value
    // and would not compile in a lambda that returns one.
    auto sharpenAt = [&](int centre, int above, int strength) {
        for (int y = 0; y < 8; ++y)
            std::memset(t.area.LumaRow(y), 0, 32);
        t.area.LumaRow(4)[10] = static_cast<uint8_t>(centre);
        t.area.LumaRow(3)[10] = static_cast<uint8_t>(above);
        EXPECT_TRUE(SharpenLuma(t.area, i420, strength));
        return i420[4 * 32 + 10];
    };
    // H = 4 * centre + 3 * above at the centre.
    EXPECT_EQ(sharpenAt(7, 1, 32), 7);      // H = 31: no correction
    EXPECT_EQ(sharpenAt(8, 0, 32), 8 + 32); // H = 32: (32 * 32) >> 5
    EXPECT_EQ(sharpenAt(8, 0, 0), 8);
    // The correction scales with the strength: (32 * 3) >> 5 = 3.
    EXPECT_EQ(sharpenAt(8, 0, 3), 8 + 3);
}

TEST(I420ToRgb24, MidGreyAndTheBt601Equations)
{
    // A 2 x 2 picture is four luma bytes, one U and one V, and gives 12 bytes of RGB24.
    std::vector<uint8_t> i420 = {128, 128, 128, 128, 128, 128};
    std::vector<uint8_t> rgb(12);
    ASSERT_TRUE(I420ToRgb24(i420, rgb, 2, 2));
    EXPECT_EQ(rgb, std::vector<uint8_t>(12, 128));
    for (int y = 0; y < 256; y += 15)
        for (int u = 0; u < 256; u += 17)
            for (int v = 0; v < 256; v += 19) {
                i420 = {uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(u), uint8_t(v)};
                ASSERT_TRUE(I420ToRgb24(i420, rgb, 2, 2));
                // Exactly the integer form, and within one of the equations.
                const int base = 65536 * y, cu = u - 128, cv = v - 128;
                // The factors are the equations' times 65536, for example 1.402 * 65536 = 91881.
                // For y = 15 and v = 133, red is (983040 + 5 * 91881) >> 16 = 22, against 22.01
                // from the equation. The shift rounds down, also for negative sums, hence the
                // tolerance of 1 below.
                EXPECT_EQ(rgb[0], Clamp8((base + 116129 * cu) >> 16));
                EXPECT_EQ(rgb[1], Clamp8((base - 22553 * cu - 46801 * cv) >> 16));
                EXPECT_EQ(rgb[2], Clamp8((base + 91881 * cv) >> 16));
                auto clamp = [](double d) { return std::clamp(d, 0.0, 255.0); };
                EXPECT_NEAR(rgb[0], clamp(y + 1.772 * (u - 128)), 1.0);
                EXPECT_NEAR(rgb[1], clamp(y - 0.344136 * (u - 128) - 0.714136 * (v - 128)), 1.0);
                EXPECT_NEAR(rgb[2], clamp(y + 1.402 * (v - 128)), 1.0);
            }
    // A 4 x 2 picture needs 12 bytes in and 24 out; both buffers hold half of that.
    EXPECT_FALSE(I420ToRgb24(i420, rgb, 4, 2));
    // Rows wider than one piece of the row loop, and not a whole number of
    // lane steps.
    const int w = 362;
    std::vector<uint8_t> wide(I420Bytes(w, 2)), wideRgb(Rgb24Bytes(w, 2));
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<uint8_t>(i * 13);
    ASSERT_TRUE(I420ToRgb24(wide, wideRgb, w, 2));
    // The two rows share one chroma row of 181 samples, so U starts at 724 and V at 905, and
    // column 357 uses sample 178 of each.
    const int x = 357, cu = wide[w * 2 + x / 2] - 128, cv = wide[w * 2 + w / 2 + x / 2] - 128;
    // Output rows run bottom-up: the second row of the buffer is the top row of the picture, whose
    // luma is wide[x].
    EXPECT_EQ(wideRgb[(w + x) * 3 + 1], Clamp8((65536 * wide[x] - 22553 * cu - 46801 * cv) >> 16));
}

TEST(RgbToI420, FollowsTheJfifEquations)
{
    TestArea t(16, 6);
    std::mt19937 random(3);
    std::vector<uint8_t> rgb(Rgb24Bytes(16, 6));
    for (uint8_t &v : rgb)
        v = static_cast<uint8_t>(random());
    std::vector<uint8_t> i420(I420Bytes(16, 6));
    ASSERT_TRUE(RgbToI420(t.area, rgb, i420));
    ASSERT_TRUE(SharpenLuma(t.area, i420, 0));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x) {
            const double r = Rgb24At(rgb, 16, 6, x, y, Red), g = Rgb24At(rgb, 16, 6, x, y, Green),
                         b = Rgb24At(rgb, 16, 6, x, y, Blue);
            // Below the equation by what the three truncated products lose.
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            // The small allowance covers rounding in the double sum when the exact luma is a whole
            // number.
            EXPECT_LE(i420[y * 16 + x], luma + 1e-9);
            // Each truncated product loses less than 1, so three of them lose less than 3. White,
            // for example, gives 254 instead of 255.
            EXPECT_GT(i420[y * 16 + x], luma - 3.0);
        }
}

}
}
