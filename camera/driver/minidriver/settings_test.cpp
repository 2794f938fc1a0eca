// The settings under the camera's key: read at capture start with their
// defaults and ranges, written back at capture stop; the status poll.

#include "camera/driver/minidriver/testing/driver_fixture.h"

namespace rvcamvd::testing {
namespace {

class SettingsTest : public DriverTest {
protected:
    // Opens and closes the pin: the settings go through one capture start
    // and stop.
    void StartAndStop()
    {
        auto pin = OpenCapturePin(4);
        ASSERT_TRUE(pin);
        EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    }
};

TEST_F(SettingsTest, ReadWithDefaultsAndRangesThenSaved)
{
    struct Value {
        const char *name;
        uint32_t stored;
        uint32_t saved;
    };
    struct Case {
        const char *what;
        std::vector<Value> values;
    };
    const Case cases[] = {
        {"an empty key",
         {{"Whitebalance", 0, 10},
          {"Brightness", 0, 128},
          {"Saturation", 0, 32},
          {"R_Gain", 0, 79},
          {"B_Gain", 0, 91},
          {"CUR_AGCStep", 0, 54},
          {"EnableAE", 0, 1},
          {"EnableAWB", 0, 1},
          {"Contrast", 0, 0},
          {"Hue", 0, 0},
          {"Gamma", 0, 0},
          {"Sharpness", 0, 0},
          {"Exposure", 0, 0}}},
        // Step 50 is read; indoors the flicker mode raises it to 54.
        {"out of range", {{"CUR_AGCStep", 166, 54}, {"R_Gain", 256, 79}, {"EnableAE", 2, 1}, {"Hue", 720, 0}}},
        {"the step's lowest, outdoors", {{"Flicker60", 2, 2}, {"CUR_AGCStep", 1, 1}}},
        {"negative", {{"Brightness", 0xFFFFFFFF, 128}, {"Contrast", 0xFFFFFFF0, 0}}},
        {"the field's own bits", {{"B_Gain", 0x10005, 5}, {"EnableAE", 0x100, 0}, {"CUR_AGCStep", 0x20040, 64}}},
        {"in range", {{"Brightness", 200, 200}, {"Contrast", 3000, 3000}, {"Saturation", 63, 63}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        machine().Registry().DeleteKey(SettingsKey);
        machine().Registry().CreateKey(SettingsKey);
        for (const Value &v : c.values) {
            if (&c != &cases[0])
                SetSetting(v.name, v.stored);
        }
        StartAndStop();
        for (const Value &v : c.values)
            EXPECT_EQ(StoredSetting(v.name), v.saved) << v.name;
    }
}

TEST_F(SettingsTest, AValueOfAnotherTypeTakesTheDefault)
{
    machine().Registry().SetValue(SettingsKey, "Brightness", registry::Value::String(u"200"));
    SetSetting("Flicker60", 3);
    StartAndStop();
    EXPECT_EQ(StoredSetting("Brightness"), 128u);
    CustomCameraProperty p{};
    EXPECT_EQ(Custom(false, CustomFlicker, p), STATUS_SUCCESS);
    EXPECT_EQ(p.Value, 1) << "Flicker60 = 3 is read as 1";
}

TEST_F(SettingsTest, TheStatusPollRunsOnItsOwnTimerAndEndsWithTheDevice)
{
    // While a pin is open the poll reads the still request every half
    // second: a request armed through the property is taken up.
    auto pin = OpenCapturePin(4);
    ASSERT_TRUE(pin);
    EXPECT_EQ(CustomSet(CustomRegistry, 1, "SnapShoot"), STATUS_SUCCESS);
    {
        // Four polls' time, on the test's thread; the pump waits meanwhile.
        const auto still = pump_.HoldLock();
        machine().clock().Advance(std::chrono::seconds(2));
        machine().scheduler().Drain();
    }
    EXPECT_EQ(StoredSetting("SnapShoot"), 1u) << "no frame: the request stays";
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    {
        // Removal waits for the poll to end rather than for a fixed second:
        // with the clock stopped it cannot take one.
        const auto still = pump_.HoldLock();
        EXPECT_EQ(Pnp(kernel::PnpRequest::Remove), STATUS_SUCCESS);
    }
    EXPECT_EQ(StoredSetting("DriverStatus"), 8u);
}

} // namespace
} // namespace rvcamvd::testing
