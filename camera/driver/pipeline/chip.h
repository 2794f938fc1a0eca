#pragma once

// The camera's chips behind the bridge: the sensor's registers through the
// bridge's two-wire bus registers, the EEPROM through its command
// registers, and the chip initialisation for a frame size. Each sensor and
// each EEPROM sequence runs under its own lock, so that a property request
// and the exposure engine never interleave their steps.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

#include "camera/driver/pipeline/registers.h"

namespace rvcam::pipeline {

class ChipAccess : public ExposureRegisters {
public:
    explicit ChipAccess(BridgeRegisters &bridge) : bridge_(bridge) {}

    // Sensor register n := high, low. Every step is sent even after one
    // failed; the result says whether one did. A bus still busy after 300
    // status reads is given up silently.
    uint32_t WriteSensor(uint8_t reg, uint16_t value) override;
    // The chip initialisation's order: the low byte placed first, then the
    // register and the high byte.
    uint32_t WriteSensorLowFirst(uint8_t reg, uint8_t high, uint8_t low);
    bool WriteBridge(uint16_t reg, uint16_t value) override { return bridge_.Write(reg, value); }
    bool ReadBridge(uint16_t reg, uint8_t &value) { return bridge_.Read(reg, value); }
    bool ReadSensor(uint8_t reg, uint8_t &first, uint8_t &second);

    // False on any failed request, and for a read whose data never became
    // ready within 300 status reads.
    bool ReadEepromWord(uint8_t address, uint16_t &word);
    bool WriteEepromWord(uint8_t address, uint16_t word);

private:
    // Reads the sensor bus status until it is idle; false when a read failed.
    bool WaitSensorIdle();
    uint32_t FinishSensorWrite(bool sent);

    BridgeRegisters &bridge_;
    std::mutex sensorLock_;
    std::mutex eepromLock_;
};

// Words 17 .. 63 of the EEPROM: signature, defect control and list, checksum.
struct EepromImage {
    static constexpr uint16_t Signature = 0xAA55;
    static constexpr int MaxDefects = 21;

    std::array<uint16_t, 64> words{};
    bool valid = false;

    int DefectCount() const { return std::min<int>(words[18] & 0x7FF, MaxDefects); }
    // Bit 15 of the control word: the bridge corrects, else the driver does.
    bool ListInBridge() const { return (words[18] & 0x8000) != 0; }
    uint16_t DefectColumn(int i) const { return words[22 + 2 * i]; }
    uint16_t DefectRow(int i) const { return words[23 + 2 * i]; }
};

// Reads and checks the image: the signature, then words 18 .. 63 adding
// up to 0. An image that fails (or whose reads failed) is not valid, which
// turns defect correction off.
bool CheckEeprom(ChipAccess &chip, EepromImage &image);

// The mode values the chip initialisation writes.
struct ChipMode {
    int width = 352;
    uint16_t bridgeClock = 7;
    uint16_t sensorTiming = 6;
    uint16_t bridgeMode = 1;
    uint16_t lineValue = 211;
    uint16_t bridgeWindow = 0;
    uint16_t bridgeControl = 2;
    uint16_t exposureFlags = 0x10;
};

// The bridge and sensor sequence for the mode, then the defect list into
// the bridge when the image is valid and asks for it. Results of the
// single writes are not checked; the bridge revision comes back. wait
// sleeps for the given milliseconds.
uint8_t InitialiseChip(ChipAccess &chip, const ChipMode &mode, const EepromImage &eeprom,
                       const std::function<void(int)> &wait);

// The defect list into the bridge's table (nothing when it is empty), the
// bridge's offsets applied.
void LoadDefectList(ChipAccess &chip, const EepromImage &eeprom, int width);

}
