// The driver's side of the chips on the scene camera: the chip
// initialisation per width, the mode table's fall back through the
// alternate settings, the EEPROM check and its defect list, and the
// exposure engine closing the loop over the scene.

#include "camera/driver/minidriver/testing/driver_fixture.h"

namespace rvcamvd::testing {
namespace {

using Write = usb::SimulatedCamera::Write;

class ChipTest : public DriverTest {
protected:
    using DriverTest::DriverTest;

    // The bridge writes an open made.
    std::vector<Write> OpenWrites(unsigned format, std::unique_ptr<streaming::Pin> &pin)
    {
        const size_t before = camera_->Writes().size();
        pin = OpenCapturePin(format);
        const auto all = camera_->Writes();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    static int Last(const std::vector<Write> &writes, uint16_t address)
    {
        int value = -1;
        for (const Write &w : writes)
            value = w.address == address ? w.value : value;
        return value;
    }

    // The sensor registers in the order the writes programmed them.
    static std::vector<int> SensorOrder(const std::vector<Write> &writes)
    {
        std::vector<int> order;
        int reg = -1;
        for (const Write &w : writes) {
            if (w.address == 0x8801)
                reg = w.value;
            if (w.address == 0x8800)
                order.push_back(reg);
        }
        return order;
    }

    // A stream-information request checks the EEPROM again.
    void StreamInformation()
    {
        std::vector<uint8_t> descriptor(sizeof(HW_STREAM_DESCRIPTOR) + 2 * sizeof(HW_STREAM_INFORMATION));
        EXPECT_EQ(adapter_->AdapterRequest(
                      SRB_GET_STREAM_INFO,
                      [&](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.StreamBuffer = descriptor.data(); }),
                  STATUS_SUCCESS);
    }
};

TEST_F(ChipTest, InitialisationPerWidth)
{
    struct Case {
        unsigned format;
        int modeCode, clock, timing, line, window, control, bridgeMode, setting;
    };
    const Case cases[] = {{4, 16, 7, 6, 211, 0, 2, 1, 13},
                          {5, 17, 7, 7, 211, 0, 2, 1, 13},
                          {6, 12, 10, 0, 224, 0x20, 0, 0x83, 2},
                          {7, 5, 12, 6, 220, 0, 0, 0x83, 2}};
    const std::vector<int> chipSensor = {7, 1, 2, 3, 4, 5, 6, 0x20, 0x27, 0x28, 9, 0x2F, 0x31, 0x35, 0x39, 0x40, 0x41};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        std::unique_ptr<streaming::Pin> pin;
        const auto w = OpenWrites(c.format, pin);
        ASSERT_TRUE(pin);
        EXPECT_EQ(Last(w, 0x8500), c.modeCode);
        EXPECT_EQ(Last(w, 0x8406), c.line);
        EXPECT_EQ(Last(w, 0x8505), c.window);
        EXPECT_EQ(Last(w, 0x8502), c.control);
        EXPECT_EQ(Last(w, 0x8702), c.bridgeMode);
        EXPECT_EQ(Last(w, 0x8700), c.clock);
        EXPECT_EQ(camera_->Sensor(6), c.timing);
        EXPECT_EQ(bus_->AlternateSetting(pdo_, 0), c.setting);
        const auto order = SensorOrder(w);
        ASSERT_GE(order.size(), chipSensor.size());
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(chipSensor.size())),
                  chipSensor);
        // The exposure engine's first write follows the chip's: the lines
        // within the mode's flags, then the stream switched on.
        EXPECT_EQ(camera_->Sensor(9) & 0xF000, 0x1000);
        EXPECT_EQ(w.back().address, 0x8112);
        EXPECT_EQ(w.back().value, 0x30);
        EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    }
}

class NarrowBusTest : public ChipTest {
protected:
    static usb::PortOptions Narrow()
    {
        usb::PortOptions port;
        port.isochronousBudget = 900;
        return port;
    }
    NarrowBusTest() : ChipTest({}, Narrow()) {}
};

TEST_F(NarrowBusTest, TheModeTableFallsBackThroughTheSettings)
{
    std::unique_ptr<streaming::Pin> pin;
    const auto w = OpenWrites(4, pin);
    ASSERT_TRUE(pin);
    EXPECT_EQ(bus_->AlternateSetting(pdo_, 0), 5) << "row 2 after 13 was refused";
    EXPECT_EQ(Last(w, 0x8406), 192);
}

TEST_F(ChipTest, TheEepromDecidesTheDefectCorrection)
{
    struct Case {
        const char *what;
        uint16_t signature;
        int16_t sumError;
        bool loaded;
    };
    const Case cases[] = {
        {"valid", 0xAA55, 0, true}, {"signature 0x55AA", 0x55AA, 0, false}, {"words adding up to 1", 0xAA55, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One defect, corrected in the bridge.
        const uint16_t words[] = {0x8001, 0, 0, 0x0301, 40, 30};
        uint16_t sum = 0;
        camera_->SetEepromWord(17, c.signature);
        for (int i = 0; i < 6; ++i) {
            camera_->SetEepromWord(static_cast<uint8_t>(18 + i), words[i]);
            sum = static_cast<uint16_t>(sum + words[i]);
        }
        camera_->SetEepromWord(63, static_cast<uint16_t>(-sum + c.sumError));
        StreamInformation();
        EXPECT_EQ(Context()->DefectCorrection.load(), c.loaded);
        EXPECT_EQ(StoredSetting("EEPROMR"), c.signature == 0xAA55 ? camera_->EepromWord(63) : c.signature);
        std::unique_ptr<streaming::Pin> pin;
        const auto w = OpenWrites(4, pin);
        ASSERT_TRUE(pin);
        EXPECT_EQ(Last(w, 0x86B1), c.loaded ? 40 + 3 : -1) << "the column with its offset";
        EXPECT_EQ(Last(w, 0x86B3), c.loaded ? 30 + 1 : -1);
        EXPECT_EQ(Last(w, 0x8660), c.loaded ? 0x1E : 6);
        EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    }
}

TEST_F(ChipTest, ExposureAndWhiteBalanceConvergeOnTheSceneAndSettle)
{
    // The small frames keep the test quick: the loop is the same.
    constexpr ULONG bytes = 176 * 144 * 3 / 2;
    auto pin = OpenCapturePin(2);
    ASSERT_TRUE(pin);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    std::vector<std::unique_ptr<streaming::Read>> reads;
    for (int i = 0; i < 3; ++i)
        reads.push_back(pin->StartRead(bytes));
    std::vector<uint16_t> exposures;
    std::vector<std::pair<int, int>> gains; // red and blue, as the bridge holds them
    for (int frame = 0; frame < 240; ++frame) {
        reads.front()->Wait();
        reads.erase(reads.begin());
        reads.push_back(pin->StartRead(bytes));
        exposures.push_back(camera_->Sensor(9));
        gains.emplace_back(camera_->Reg(0x8651), camera_->Reg(0x8653));
    }
    Engine &e = *Context()->engine;
    const std::lock_guard hold(e.exposureLock);
    EXPECT_NEAR(e.exposure.Average(), 96, 4);
    EXPECT_GT(e.exposure.currentStep, 54) << "it had to brighten from the indoor minimum";
    EXPECT_EQ(std::count(exposures.end() - 60, exposures.end(), exposures.back()), 60) << "settled";
    // The white balance too, on the chip's own frames: a loop whose gains
    // never reach what it meters runs one of them down to its floor.
    EXPECT_EQ(std::count(gains.end() - 60, gains.end(), gains.back()), 60) << "white balance settled";
    EXPECT_GT(gains.back().second, 1) << "blue at its floor";
    EXPECT_GT(gains.back().first, 1) << "red at its floor";
}

} // namespace
} // namespace rvcamvd::testing
