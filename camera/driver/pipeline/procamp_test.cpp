/*
 * Checks single table entries against fixed numbers, the contrast curves by their shape, and Apply
 * on small I420 buffers. The settings 128, 0, 0, 0, 32 are the neutral base from which the cases
 * depart. Tables are read through the accessors, so a failure points at one builder. The rebuild
 * test calls Build repeatedly on one object, because its results depend on the settings remembered
 * from the call before.
 */
#include "camera/driver/pipeline/procamp.h"

#include <gtest/gtest.h>

#include <numeric>

namespace rvcam::pipeline {
namespace {

std::array<uint8_t, 256> Identity()
{
    std::array<uint8_t, 256> t{};
    std::iota(t.begin(), t.end(), 0);
    return t;
}

TEST(ProcAmp, NeutralSettingsBuildIdentitiesAndLeaveThePictureAlone)
{
    ProcAmp p;
    p.Build(128, 0, 0, 0, 32);
    EXPECT_EQ(p.LumaTable(), Identity());
    EXPECT_EQ(p.ChromaTable(), Identity());
    // 51 and 17 both divide 255, so the grid includes the two ends of each axis.
    for (int v = 0; v < 256; v += 51)
        for (int u = 0; u < 256; u += 17) {
            EXPECT_EQ(p.HueV()[v * 256 + u], v);
            EXPECT_EQ(p.HueU()[v * 256 + u], u);
        }
    // 384 bytes make one 16 x 16 frame. The ramp wraps after 255, so the luma plane holds each
    // byte value once.
    std::vector<uint8_t> picture(16 * 16 * 3 / 2);
    std::iota(picture.begin(), picture.end(), 0);
    const std::vector<uint8_t> before = picture;
    EXPECT_TRUE(p.Apply(picture, 16, 16));
    EXPECT_EQ(picture, before);
}

TEST(ProcAmp, TablesFollowTheirSettings)
{
    // The member pointer selects the table a row looks into, which lets one loop serve different
    // accessors.
    struct Case {
        const char *name;
        int brightness, contrast, gamma, hue, saturation;
        const std::array<uint8_t, 256> &(ProcAmp::*table)() const;
        int index;
        int expected;
    };
    // Brightness 300 is cut to 255, so entry 0 is 255 - 128 = 127. Saturation 63 takes the offset
    // 127 to 250, which stops at 127 and gives 255.
    const Case cases[] = {
        {"brightness 200 at 100", 200, 0, 0, 0, 32, &ProcAmp::Brightness, 100, 172},
        {"brightness 200 at 200", 200, 0, 0, 0, 32, &ProcAmp::Brightness, 200, 255},
        {"brightness 0 at 100", 0, 0, 0, 0, 32, &ProcAmp::Brightness, 100, 0},
        {"brightness 300 clamps", 300, 0, 0, 0, 32, &ProcAmp::Brightness, 0, 127},
        {"gamma 1 at 64", 128, 0, 1, 0, 32, &ProcAmp::Gamma, 64, 80},
        {"gamma 1 at 192", 128, 0, 1, 0, 32, &ProcAmp::Gamma, 192, 201},
        {"gamma 5 at 64", 128, 0, 5, 0, 32, &ProcAmp::Gamma, 64, 127},
        {"gamma 5 at 128", 128, 0, 5, 0, 32, &ProcAmp::Gamma, 128, 180},
        {"gamma 9 at 128", 128, 0, 9, 0, 32, &ProcAmp::Gamma, 128, 199},
        {"gamma 9 at 192", 128, 0, 9, 0, 32, &ProcAmp::Gamma, 192, 230},
        {"gamma 12 clamps to 9", 128, 0, 12, 0, 32, &ProcAmp::Gamma, 64, 155},
        {"saturation 0", 128, 0, 0, 0, 0, &ProcAmp::ChromaTable, 200, 128},
        {"saturation 63 at 255", 128, 0, 0, 0, 63, &ProcAmp::ChromaTable, 255, 255},
        {"saturation 63 at 0", 128, 0, 0, 0, 63, &ProcAmp::ChromaTable, 0, 0},
        {"saturation 48 at 100", 128, 0, 0, 0, 48, &ProcAmp::ChromaTable, 100, 86},
        {"contrast below 0", 128, -50, 0, 0, 32, &ProcAmp::Contrast, 60, 60},
        {"luma: contrast, gamma, brightness", 138, 0, 5, 0, 32, &ProcAmp::LumaTable, 64, 137},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProcAmp p;
        p.Build(c.brightness, c.contrast, c.gamma, c.hue, c.saturation);
        EXPECT_EQ((p.*c.table)()[c.index], c.expected);
    }
}

TEST(ProcAmp, ContrastCurvesRiseFromBlackToWhiteAndSteepenWithTheSetting)
{
    // Keep the settings in ascending order: each spread is compared with the one before it.
    int previousSpread = 0;
    for (int c : {1, 2000, 5000, 8000, 10000}) {
        SCOPED_TRACE(c);
        ProcAmp p;
        p.Build(128, c, 0, 0, 32);
        const std::array<uint8_t, 256> &t = p.Contrast();
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[255], 255);
        // The two halves nearly mirror each other (P1 rises by 63 c, P3
        // by 64 c) about the middle (where the
        // steepest curve stands upright, the first point of a column
        // decides).
        EXPECT_NEAR(t[128], 128, 8);
        for (int i = 1; i < 256; ++i) {
            ASSERT_GE(t[i], t[i - 1]) << i;
            // Columns 112 and 143 mirror each other (they add up to 255), so the band left out is
            // itself symmetric.
            if (i < 112 || i > 143) {
                ASSERT_NEAR(t[i] + t[255 - i], 255, 4) << i;
            }
        }
        // How far the quarter points move apart from the middle.
        const int spread = t[192] - t[64];
        EXPECT_GE(spread, previousSpread);
        previousSpread = spread;
    }
    // The steepest curve: P1 = (128, 0), so C(x) = 127 t^2 with
    // x = 128 (2t - t^2); at x = 64, t = 0.293.
    ProcAmp steepest;
    steepest.Build(128, 10000, 0, 0, 32);
    EXPECT_NEAR(steepest.Contrast()[64], 11, 1);
    EXPECT_NEAR(steepest.Contrast()[191], 244, 1);
    ProcAmp nearIdentity;
    // 1 is the lowest setting that draws the curve instead of taking the identity shortcut. Its
    // control points are truncated to whole pixels, so small departures from the diagonal are
    // expected.
    nearIdentity.Build(128, 1, 0, 0, 32);
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(nearIdentity.Contrast()[i], i, 2) << i;
}

TEST(ProcAmp, HueHalfTurnMirrorsTheChroma)
{
    ProcAmp p;
    // 360 half degrees give cosine -1 and sine 0, so each offset changes sign: 100 is -28 from the
    // middle and becomes +28, or 156.
    p.Build(128, 0, 0, 360, 32);
    EXPECT_EQ(p.HueU()[128 * 256 + 100], 156);
    EXPECT_EQ(p.HueV()[100 * 256 + 128], 156);
    // -128 has no mirror inside 8 bits: it stops at 127.
    EXPECT_EQ(p.HueU()[128 * 256 + 0], 255);
}

TEST(ProcAmp, RebuildsOnlyTheTablesWhoseSettingChanged)
{
    ProcAmp p;
    const unsigned all = ProcAmp::RebuiltBrightness | ProcAmp::RebuiltContrast | ProcAmp::RebuiltGamma |
                         ProcAmp::RebuiltHue | ProcAmp::RebuiltSaturation;
    // The first build reports all five tables whatever the settings; repeating it reports none.
    EXPECT_EQ(p.Build(128, 0, 0, 0, 32), all);
    EXPECT_EQ(p.Build(128, 0, 0, 0, 32), 0u);
    EXPECT_EQ(p.Build(140, 0, 0, 0, 32), unsigned{ProcAmp::RebuiltBrightness});
    EXPECT_EQ(p.Build(140, 0, 3, 90, 32), unsigned{ProcAmp::RebuiltGamma | ProcAmp::RebuiltHue});
    // The luma table is remade from the kept tables all the same.
    EXPECT_EQ(p.LumaTable()[64], p.Brightness()[p.Gamma()[p.Contrast()[64]]]);
}

TEST(ProcAmp, ApplyUsesEachPairsOldValuesAndSkipsNeutralSteps)
{
    ProcAmp p;
    p.Build(128, 0, 0, 180, 40); // a quarter turn, more saturation
    // A 4 x 2 frame has eight luma bytes, then two of U and two of V, so the first chroma pair
    // sits at 8 and 10.
    std::vector<uint8_t> picture(4 * 2 * 3 / 2, 0);
    picture[0] = 77;   // luma: brightness, contrast and gamma are neutral
    picture[8] = 160;  // U
    picture[10] = 100; // V
    // V is at -28 and U at +32. The turn makes them +32 and +28, and saturation 40 / 32 makes
    // those +40 and +35, so 168 and 163 are expected. If U were looked up with the new V, the pair
    // (160, 160) would turn it to 96 instead of 156.
    const uint8_t expectedV = p.ChromaTable()[p.HueV()[100 * 256 + 160]];
    const uint8_t expectedU = p.ChromaTable()[p.HueU()[100 * 256 + 160]];
    ASSERT_TRUE(p.Apply(picture, 4, 2));
    EXPECT_EQ(picture[0], 77);
    EXPECT_EQ(picture[8], expectedU);
    EXPECT_EQ(picture[10], expectedV);
    // A quarter turn: V takes U's offset, U takes minus V's.
    EXPECT_EQ(p.HueV()[100 * 256 + 160], 128 + 32);
    EXPECT_EQ(p.HueU()[100 * 256 + 160], 128 + 28);
    // Refused for want of a build; the next call is refused because an 8 x 2 frame needs 24 bytes
    // and the buffer has 12.
    EXPECT_FALSE(ProcAmp().Apply(picture, 4, 2));
    EXPECT_FALSE(p.Apply(picture, 8, 2));
}

TEST(ProcAmp, ApplyTableWithoutAPlaneOrTableDoesNothing)
{
    uint8_t plane[2] = {1, 2};
    ApplyTable(plane, 2, nullptr);
    // Here `plane` stands in as a non-null table of two entries; it is not read, because the null
    // plane returns first.
    ApplyTable(nullptr, 2, plane);
    EXPECT_EQ(plane[0], 1);
    EXPECT_EQ(plane[1], 2);
}

}
}
