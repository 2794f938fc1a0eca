#include "camera/driver/pipeline/exposure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "camera/driver/pipeline/scene.h"

namespace rvcam::pipeline {
namespace {

// Records every write; a write can be made to fail by register.
struct Recorder : ExposureRegisters {
    struct Write {
        char kind; // 's' sensor, 'b' bridge
        uint16_t reg, value;
        bool operator==(const Write &) const = default;
    };
    uint32_t WriteSensor(uint8_t reg, uint16_t value) override
    {
        writes.push_back({'s', reg, value});
        if (failSensor == reg)
            return StatusUnsuccessful;
        sensor[reg] = value;
        return StatusSuccess;
    }
    bool WriteBridge(uint16_t reg, uint16_t value) override
    {
        writes.push_back({'b', reg, value});
        bridge[reg] = value;
        return true;
    }
    std::vector<Write> writes;
    std::map<int, uint16_t> sensor, bridge;
    int failSensor = -1;
};

// Statistics of a grey scene whose windows both read luma y.
FrameStatistics Grey(uint8_t y, int8_t redOffset = 0, int8_t blueOffset = 0)
{
    const WindowStatistics w{y, static_cast<uint8_t>(y + redOffset), static_cast<uint8_t>(y + blueOffset), y};
    return {w, w};
}

struct Engine {
    Engine()
    {
        engine.Initialise();
        engine.Configure(mode);
        recorder.writes.clear();
        recorder.bridge.clear();
    }
    // Four frames: one measurement.
    void Measure(const FrameStatistics &s)
    {
        for (int i = 0; i < 4; ++i)
            engine.Step(s, false);
    }
    Recorder recorder;
    ExposureMode mode;
    ExposureEngine engine{recorder};
};

TEST(ExposureTables, BrightnessRisesAlongTheSteps)
{
    for (ExposureTableId id : {ExposureTableId::C, ExposureTableId::D, ExposureTableId::E}) {
        const auto &t = ExposureTable(id);
        EXPECT_EQ(t[0].exposure, 0);
        for (int step = 2; step < ExposureSteps; ++step) {
            const double before = t[step - 1].exposure * t[step - 1].gain;
            const double now = t[step].exposure * t[step].gain;
            // Where a block starts over at a lower gain it may fall back a
            // little (15 % at step 54 of table E), never by half.
            ASSERT_GE(now, 0.8 * before) << static_cast<int>(id) << " step " << step;
        }
        EXPECT_GT(t[139].exposure * t[139].gain, 100 * t[1].exposure * t[1].gain);
    }
    EXPECT_EQ(ExposureTable(ExposureTableId::C)[31].exposure, 4);
    EXPECT_EQ(ExposureTable(ExposureTableId::C)[31].gain, 19);
    EXPECT_EQ(ExposureTable(ExposureTableId::E)[139].exposure, 976);
    EXPECT_EQ(ExposureTable(ExposureTableId::E)[139].gain, 40);
}

TEST(ExposureEngine, ExposureLinesFollowTheMains)
{
    struct Case {
        int step, flicker;
        int lines;
    };
    for (const Case &c :
         {Case{54, 1, 50}, Case{54, 0, 59}, Case{139, 1, 798}, Case{139, 0, 957}, Case{1, 1, 1}, Case{1, 0, 2}}) {
        SCOPED_TRACE(c.step * 10 + c.flicker);
        Engine e;
        e.engine.SetFlickerMode(2); // outdoors, so that step 1 is allowed
        e.engine.SetFlickerMode(c.flicker);
        e.engine.SetFlickerMode(2);
        e.engine.ApplyStep(c.step);
        EXPECT_EQ(e.recorder.sensor[9], 0x1000 | c.lines);
    }
}

TEST(ExposureEngine, WritesOnlyWhatChangedInOrder)
{
    Engine e;
    e.engine.ApplyStep(80);
    using W = Recorder::Write;
    const auto entry = ExposureTable(ExposureTableId::C)[80];
    EXPECT_EQ(e.recorder.writes, (std::vector<W>{{'s', 7, 0x40AB},
                                                 {'s', 9, static_cast<uint16_t>(0x1000 | 199)},
                                                 {'s', 0x35, entry.gain},
                                                 {'s', 7, 0x40AA}}));
    e.recorder.writes.clear();
    e.engine.ApplyStep(80);
    EXPECT_TRUE(e.recorder.writes.empty());
    // Step 81 keeps the exposure and raises the gain.
    e.engine.ApplyStep(81);
    EXPECT_EQ(e.recorder.writes, (std::vector<W>{{'s', 0x35, static_cast<uint16_t>(entry.gain + 1)}}));
}

TEST(ExposureEngine, AFailedWriteEndsTheCallAndIsRepeatedOnlyForANewValue)
{
    struct Case {
        int failing;   // the sensor register whose write fails
        size_t writes; // of the failing call
        size_t again;  // writes when the same step is applied again
    };
    // The hold write comes before the exposure is kept, so its failure
    // leaves the whole step to be written again; the exposure and gain
    // are kept before their own writes, so only what the call did not
    // reach is written again.
    for (const Case &c : {Case{7, 1, 4}, Case{9, 2, 1}, Case{0x35, 3, 0}}) {
        SCOPED_TRACE(c.failing);
        Engine e;
        e.recorder.failSensor = c.failing;
        EXPECT_EQ(e.engine.ApplyStep(80), StatusUnsuccessful);
        EXPECT_EQ(e.recorder.writes.size(), c.writes);
        e.recorder.failSensor = -1;
        e.recorder.writes.clear();
        EXPECT_EQ(e.engine.ApplyStep(80), StatusSuccess);
        EXPECT_EQ(e.recorder.writes.size(), c.again);
        // A later step with a new exposure and gain writes both.
        e.recorder.writes.clear();
        EXPECT_EQ(e.engine.ApplyStep(98), StatusSuccess);
        EXPECT_EQ(e.recorder.writes.size(), 4u);
    }
}

TEST(ExposureEngine, AnOutdoorSceneBetweenTheLowBlocksSettlesFromBelowAndAbove)
{
    // A flat scene whose light is 96 at step 38 of table C (exposure 9,
    // gain 13): the steps below 34 must not outshine it.
    const double radiance = 96.0 * UnitExposure / (12 * 13);
    for (int start : {20, 30, 50}) {
        SCOPED_TRACE(start);
        Engine e;
        e.engine.SetFlickerMode(2);
        e.engine.SetAutoExposure(true);
        e.engine.currentStep = start;
        e.engine.ApplyStep(start);
        std::vector<int> steps;
        for (int measurement = 0; measurement < 60; ++measurement) {
            const SensorExposure exposure{e.recorder.sensor[9], e.recorder.sensor[0x35]};
            e.Measure(Grey(static_cast<uint8_t>(std::min(255.0, radiance * exposure.Factor()))));
            steps.push_back(e.engine.currentStep);
        }
        EXPECT_NEAR(e.engine.Average(), 96, 8);
        EXPECT_EQ(std::count(steps.end() - 20, steps.end(), steps.back()), 20) << "settled on one step";
    }
}

TEST(ExposureEngine, ServesTheSlowModeRequestWithTheExposureWrite)
{
    Engine e;
    e.engine.currentStep = 54;
    e.mode.slowModeRequest = 1;
    e.mode.bridgeClock = 12;
    e.mode.sensorTiming = 16;
    EXPECT_EQ(e.engine.Reapply(SlowScale(12)), StatusSuccess);
    EXPECT_EQ(e.recorder.sensor[6], 16);
    EXPECT_EQ(e.recorder.bridge[0x8700], 12);
    EXPECT_EQ(e.recorder.bridge.count(0x8702), 0u); // only at width 176
    EXPECT_EQ(e.mode.slowMode, 1);
    EXPECT_EQ(e.mode.slowModeRequest, 0);
    // Step 54 at the slow scale 3465: (36 * 3465 + 2048) / 4096 lines.
    EXPECT_EQ(e.recorder.sensor[9] & 0x0FFF, (36 * 3465 + 2048) / 4096);
}

TEST(ExposureEngine, StaysAboveTheIndoorMinimumUnlessOutdoors)
{
    Engine e;
    e.engine.SetAutoExposure(true);
    e.engine.currentStep = 60;
    for (int i = 0; i < 30; ++i)
        e.Measure(Grey(250));
    EXPECT_EQ(e.engine.currentStep, 54);
    e.engine.SetFlickerMode(2);
    for (int i = 0; i < 60; ++i)
        e.Measure(Grey(250));
    EXPECT_EQ(e.engine.currentStep, 1);
    // Back indoors the step is raised to the minimum at once.
    e.engine.SetFlickerMode(1);
    EXPECT_EQ(e.engine.currentStep, 54);
}

TEST(ExposureEngine, SettlesWithinEightOnceNear)
{
    Engine e;
    e.engine.SetAutoExposure(true);
    e.engine.currentStep = 80;
    e.Measure(Grey(95)); // within 4: settled
    EXPECT_EQ(e.engine.NearThreshold(), 8);
    for (uint8_t y : {88, 104, 90, 103})
        e.Measure(Grey(y));
    EXPECT_EQ(e.engine.currentStep, 80);
    e.Measure(Grey(106)); // 10 away: the correction starts
    EXPECT_EQ(e.engine.currentStep, 79);
    EXPECT_EQ(e.engine.NearThreshold(), 4);
}

TEST(ExposureEngine, WhiteBalanceNudgesTheGains)
{
    struct Case {
        const char *name;
        uint16_t gain;
        int8_t difference;
        uint16_t expected;
        int nextDifference; // a second measurement
        uint16_t expectedAfter;
    };
    const Case cases[] = {
        {"+3 lowers by one", 0x40, 3, 0x3F, 0, 0x3F},
        {"+2 keeps and widens to 4, so +3 then keeps", 0x40, 2, 0x40, 3, 0x40},
        {"+9 from 5 stops at 1", 5, 9, 1, 0, 1},
        {"-9 from 250 stops at 255", 250, -9, 255, 0, 255},
        {"-5 raises by four", 0x40, -5, 0x44, -3, 0x45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        e.engine.SetAutoExposure(true);
        e.engine.SetAutoWhiteBalance(true);
        e.engine.currentStep = 80;
        e.engine.redGain = c.gain;
        e.Measure(Grey(96, c.difference));
        EXPECT_EQ(e.engine.redGain, c.expected);
        EXPECT_EQ(e.recorder.bridge.count(0x8651), c.expected != c.gain ? 1u : 0u);
        e.Measure(Grey(96, static_cast<int8_t>(c.nextDifference)));
        EXPECT_EQ(e.engine.redGain, c.expectedAfter);
    }
}

TEST(ExposureEngine, NothingRunsWithAutoExposureOffOrWhileStatisticsAreCopied)
{
    Engine e;
    e.engine.SetAutoWhiteBalance(true);
    e.engine.currentStep = 80;
    e.Measure(Grey(30, 20));
    EXPECT_EQ(e.engine.currentStep, 80);
    EXPECT_EQ(e.engine.redGain, 0x40);
    e.engine.SetAutoExposure(true);
    for (int i = 0; i < 8; ++i)
        e.engine.Step(Grey(30), true);
    EXPECT_EQ(e.engine.currentStep, 80);
    e.engine.SetAutoExposure(false);
    EXPECT_EQ(e.recorder.bridge[0x8602], 0);
}

TEST(ExposureEngine, AnUnknownFlickerModeOnlyRewritesTheExposure)
{
    Engine e;
    e.engine.SetFlickerMode(0);
    e.recorder.writes.clear();
    e.engine.SetFlickerMode(7);
    EXPECT_EQ(e.engine.Mains(), 50);
    EXPECT_FALSE(e.engine.Outdoor());
    EXPECT_EQ(e.recorder.writes.front(), (Recorder::Write{'s', 7, 0x40AB}));
}

// The loop through the simulated camera: the scene exposed by the sensor's
// registers, metered into the header statistics, read back by the engine.
TEST(ExposureEngine, ConvergesOnTheSceneAndSettles)
{
    for (int start : {54, 139}) {
        SCOPED_TRACE(start);
        Engine e;
        e.engine.SetAutoExposure(true);
        e.engine.currentStep = start;
        e.engine.ApplyStep(start);
        const Scene scene(352, 288);
        std::vector<int> steps;
        for (uint32_t frame = 0; frame < 400; ++frame) {
            const SensorExposure exposure{e.recorder.sensor[9], e.recorder.sensor[0x35]};
            e.engine.Step(Meter(scene.Capture(0, exposure)), false);
            steps.push_back(e.engine.currentStep);
        }
        EXPECT_NEAR(e.engine.Average(), 96, 4);
        // Settled: the last hundred frames keep one step.
        EXPECT_EQ(std::count(steps.end() - 100, steps.end(), steps.back()), 100);
    }
}

// The white balance on the simulated camera's chip, which applies the
// bridge's gains to what it meters: on scenes of known colour the gains go
// to the ones that bring red and blue to green, and stay there.
TEST(ExposureEngine, TheWhiteBalanceSettlesOnAChipThatAppliesItsGains)
{
    const struct {
        const char *scene;
        uint8_t red, green, blue;
    } cases[] = {{"a blue cast", 100, 100, 130}, {"a red cast", 120, 100, 100}, {"grey", 100, 100, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scene);
        Engine e;
        e.engine.redGain = ColourGains::NeutralRed;
        e.engine.blueGain = ColourGains::NeutralBlue;
        e.engine.SetAutoExposure(true);
        e.engine.SetAutoWhiteBalance(true);
        const auto metered = [&] {
            const auto scaled = [](int v, int gain, int neutral) {
                return static_cast<uint8_t>(std::min(255, v * gain / neutral));
            };
            const WindowStatistics w{c.green, scaled(c.red, e.engine.redGain, ColourGains::NeutralRed),
                                     scaled(c.blue, e.engine.blueGain, ColourGains::NeutralBlue), c.green};
            return FrameStatistics{w, w};
        };
        for (int i = 0; i < 100; ++i)
            e.Measure(metered());
        const uint16_t red = e.engine.redGain, blue = e.engine.blueGain;
        EXPECT_NEAR(red, ColourGains::NeutralRed * c.green / c.red, 2);
        EXPECT_NEAR(blue, ColourGains::NeutralBlue * c.green / c.blue, 2);
        for (int i = 0; i < 100; ++i)
            e.Measure(metered());
        EXPECT_EQ(e.engine.redGain, red) << "settled";
        EXPECT_EQ(e.engine.blueGain, blue) << "settled";
    }
}

// What the chip meters carries the bridge's colour gains.
TEST(Scene, TheChipAppliesTheBridgesColourGainsToWhatItMeters)
{
    const Scene scene(352, 288);
    const SensorExposure unit{static_cast<uint16_t>(0x1000 | 0x80), 32}; // 128 lines x 32 = unit exposure
    const WindowStatistics neutral = Meter(scene.Capture(0, unit)).window2;
    const WindowStatistics changed =
        Meter(scene.Capture(0, unit, {ColourGains::NeutralRed * 2, ColourGains::NeutralBlue / 2})).window2;
    EXPECT_EQ(neutral, Meter(scene.Render(0)).window2) << "the starting gains keep the scene's colours";
    EXPECT_NEAR(changed.blue, neutral.blue / 2, 1);
    EXPECT_GT(changed.red, neutral.red * 3 / 2);
    EXPECT_EQ(changed.green1, neutral.green1);
}

}
}
