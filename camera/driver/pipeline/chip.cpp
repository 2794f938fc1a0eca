/*
 * Drives the sensor and the EEPROM through the bridge's registers, and builds the chip start-up on
 * top. Each transfer is a fixed order of register writes followed by polling a status register,
 * held under the lock of its own device. The EEPROM image is checked first; initialisation then
 * programs bridge and sensor for the frame size and, given a valid image that asks for it, loads
 * the defect list into the bridge.
 */
#include "camera/driver/pipeline/chip.h"

namespace rvcam::pipeline {

namespace {

// Waiting is bounded by a number of status reads, not by time, so its length depends on how long
// one bridge read takes.
constexpr int Polls = 300;

constexpr uint16_t SensorDataHigh = 0x8800;
constexpr uint16_t SensorRegister = 0x8801;
constexpr uint16_t SensorControl = 0x8802;
constexpr uint16_t SensorStatus = 0x8803;
constexpr uint16_t SensorDataLow = 0x8805;

constexpr uint16_t EepromCommand = 0x8200;
constexpr uint16_t EepromAddress = 0x8201;
constexpr uint16_t EepromWriteLow = 0x8202;
constexpr uint16_t EepromWriteHigh = 0x8203;
constexpr uint16_t EepromReadLow = 0x8205;
constexpr uint16_t EepromReadHigh = 0x8206;
constexpr uint16_t EepromStatus = 0x8207;

}

// Bit 0 of the status means busy. Running out of polls also returns true, so false means only that
// a status read failed. The caller already holds sensorLock_, which is not recursive and must not
// be taken here.
bool ChipAccess::WaitSensorIdle()
{
    for (int i = 0; i < Polls; ++i) {
        uint8_t status = 0;
        if (!bridge_.Read(SensorStatus, status))
            return false;
        if ((status & 1) == 0)
            return true;
    }
    return true;
}

uint32_t ChipAccess::FinishSensorWrite(bool sent)
{
    // The wait is done before sent is looked at, so the bus gets its time to settle even after a
    // failed write.
    const bool waited = WaitSensorIdle();
    return sent && waited ? StatusSuccess : StatusUnsuccessful;
}

uint32_t ChipAccess::WriteSensor(uint8_t reg, uint16_t value)
{
    std::lock_guard lock(sensorLock_);
    bool sent = bridge_.Write(SensorRegister, reg);
    // The write stands left of && so that it is sent even when an earlier one failed. For the
    // value 0x1234 the low register gets 0x34 and the high one 0x12.
    sent = bridge_.Write(SensorDataLow, value & 0xFF) && sent;
    sent = bridge_.Write(SensorDataHigh, value >> 8) && sent;
    return FinishSensorWrite(sent);
}

uint32_t ChipAccess::WriteSensorLowFirst(uint8_t reg, uint8_t high, uint8_t low)
{
    std::lock_guard lock(sensorLock_);
    bool sent = bridge_.Write(SensorDataLow, low);
    sent = bridge_.Write(SensorRegister, reg) && sent;
    sent = bridge_.Write(SensorDataHigh, high) && sent;
    return FinishSensorWrite(sent);
}

bool ChipAccess::ReadSensor(uint8_t reg, uint8_t &first, uint8_t &second)
{
    std::lock_guard lock(sensorLock_);
    uint8_t control = 0;
    // Unlike the writes, this chain stops at the first failure. Setting bit 0 of the control
    // register keeps its other bits, and the data registers are read only after the wait; first
    // receives the high byte, second the low one.
    return bridge_.Write(SensorRegister, reg) && bridge_.Read(SensorControl, control) &&
           bridge_.Write(SensorControl, control | 1) && WaitSensorIdle() && bridge_.Read(SensorDataHigh, first) &&
           bridge_.Read(SensorDataLow, second);
}

bool ChipAccess::ReadEepromWord(uint8_t address, uint16_t &word)
{
    std::lock_guard lock(eepromLock_);
    if (!bridge_.Write(EepromCommand, 8) || !bridge_.Write(EepromCommand, 0) ||
        !bridge_.Write(EepromAddress, address) || !bridge_.Write(EepromCommand, 1))
        return false;
    for (int i = 0; i < Polls; ++i) {
        uint8_t status = 0;
        if (!bridge_.Read(EepromStatus, status))
            return false;
        // Ready means bit 1 set and bit 0 clear: a status of 3 keeps polling, 2 ends it. The word
        // is assigned only once both bytes were read, so a failure leaves the caller's value
        // alone.
        if ((status & 3) == 2) {
            uint8_t low = 0, high = 0;
            if (!bridge_.Read(EepromReadHigh, high) || !bridge_.Read(EepromReadLow, low))
                return false;
            word = static_cast<uint16_t>(high << 8 | low);
            return true;
        }
    }
    return false;
}

bool ChipAccess::WriteEepromWord(uint8_t address, uint16_t word)
{
    std::lock_guard lock(eepromLock_);
    if (!bridge_.Write(EepromCommand, 6) || !bridge_.Write(EepromCommand, 7) ||
        !bridge_.Write(EepromAddress, address) || !bridge_.Write(EepromWriteLow, word & 0xFF) ||
        !bridge_.Write(EepromWriteHigh, word >> 8) || !bridge_.Write(EepromCommand, 2) ||
        !bridge_.Write(EepromCommand, 3))
        return false;
    for (int i = 0; i < Polls; ++i) {
        uint8_t status = 0;
        if (!bridge_.Read(EepromStatus, status))
            return false;
        if ((status & 1) == 0)
            break;
    }
    // Both closing commands are sent, even if the first fails, and also when the polls ran out;
    // hence two variables instead of one && chain.
    const bool first = bridge_.Write(EepromCommand, 4);
    const bool second = bridge_.Write(EepromCommand, 5);
    return first && second;
}

bool CheckEeprom(ChipAccess &chip, EepromImage &image)
{
    // Cleared first, so that every early return leaves the image invalid, though some words may
    // already be filled in.
    image.valid = false;
    if (!chip.ReadEepromWord(17, image.words[17]) || image.words[17] != EepromImage::Signature)
        return false;
    uint16_t sum = 0;
    for (int address = 18; address <= 63; ++address) {
        if (!chip.ReadEepromWord(static_cast<uint8_t>(address), image.words[address]))
            return false;
        // The sum wraps at 16 bits: words adding up to 0x10000 give 0 and pass. The signature in
        // word 17 is not part of it.
        sum = static_cast<uint16_t>(sum + image.words[address]);
    }
    image.valid = sum == 0;
    return image.valid;
}

uint8_t InitialiseChip(ChipAccess &chip, const ChipMode &mode, const EepromImage &eeprom,
                       const std::function<void(int)> &wait)
{
    const bool small = mode.width <= 176;
    uint8_t revision = 0;
    chip.ReadBridge(0x8101, revision);
    chip.WriteBridge(0x865C, 2);
    chip.WriteBridge(0x8601, small ? 7 : 8);
    // Any width other than 160, 176 or 320 takes the code 16, the one for 352.
    const uint16_t modeCode = mode.width == 160 ? 5 : mode.width == 176 ? 12 : mode.width == 320 ? 17 : 16;
    chip.WriteBridge(0x8500, modeCode);
    uint8_t ignored = 0;
    chip.ReadBridge(0x8500, ignored);

    for (uint16_t v : {0, 0, 0, 1})
        chip.WriteBridge(0x8114, v);
    chip.WriteBridge(0x8116, 4);
    chip.WriteBridge(0x8700, mode.bridgeClock);
    chip.WriteBridge(0x8701, 3);
    chip.WriteBridge(0x8702, mode.bridgeMode);
    chip.WriteBridge(0x8703, 1);
    chip.WriteBridge(0x8406, mode.lineValue);
    chip.WriteBridge(0x8505, mode.bridgeWindow);
    chip.WriteBridge(0x8502, mode.bridgeControl);
    chip.WriteBridge(0x8118, 0x11);
    chip.WriteBridge(0x8118, 1);
    // The pause falls between the bridge's set-up and the first access to the sensor's registers.
    wait(100);
    chip.WriteBridge(0x8804, 0x92);
    chip.WriteBridge(0x8802, 0x10);

    struct SensorValue {
        uint8_t reg, high, low;
    };
    // Sent in table order as register, high byte, low byte. Register 3 depends on the width:
    // 0x00F0 (240) for 160, otherwise 0x0120 (288). Only the low eight bits of sensorTiming and
    // exposureFlags reach the sensor.
    const SensorValue sensor[] = {
        {7, 0x40, 0xAA},
        {1, 0, static_cast<uint8_t>(small ? 0x0F : 0x0E)},
        {2, 0, 0x0C},
        {3, static_cast<uint8_t>(mode.width == 160 ? 0 : 1), static_cast<uint8_t>(mode.width == 160 ? 0xF0 : 0x20)},
        {4, 1, 0x71},
        {5, 0, static_cast<uint8_t>(small ? 0x16 : 0x18)},
        {6, 0, static_cast<uint8_t>(mode.sensorTiming)},
        {0x20, 0x35, 4},
        {0x27, 0, 0x2C},
        {0x28, 0, 0x0B},
        {9, static_cast<uint8_t>(mode.exposureFlags), 0x56},
        {0x2F, 0x11, 0},
        {0x31, 0x28, 0x20},
        {0x35, 0, 0x1E},
        {0x39, 0, 2},
        {0x40, 0, 0x3C},
        {0x41, 0, 0x40},
    };
    for (const SensorValue &s : sensor)
        chip.WriteSensorLowFirst(s.reg, s.high, s.low);

    chip.WriteBridge(0x8602, 0);
    chip.WriteBridge(0x865B, 8);
    chip.WriteBridge(0x865F, 0);
    chip.WriteBridge(0x865D, 0xB0);
    chip.WriteBridge(0x865E, 0x90);
    chip.WriteBridge(0x8660, 6);
    for (uint16_t reg = 0x8651; reg <= 0x8654; ++reg)
        chip.WriteBridge(reg, 0x40);
    for (uint16_t reg = 0x8611; reg <= 0x8614; ++reg)
        chip.WriteBridge(reg, 0);
    chip.WriteBridge(0x8603, 0x80);
    chip.WriteBridge(0x8604, 0);
    chip.WriteBridge(0x8605, 0);
    // The valid check must come first, as an image that failed its check can hold partly read
    // words. The list goes last because loading it rewrites 0x8660, set to 6 above.
    if (eeprom.valid && eeprom.ListInBridge())
        LoadDefectList(chip, eeprom, mode.width);
    return revision;
}

void LoadDefectList(ChipAccess &chip, const EepromImage &eeprom, int width)
{
    // The count is capped at 21, so the last entry read is word 63, the end of the image.
    const int n = eeprom.DefectCount();
    if (n == 0)
        return;
    chip.WriteBridge(0x8660, 0x16);
    const uint16_t columnOffset = eeprom.words[21] >> 8;
    // Word 21 holds the column offset in its high byte and the row offset in its low byte, one
    // less for widths up to 176. A row offset of 0 then wraps to 0xFFFF, and the 16-bit sum below
    // still comes out right: row 5 becomes 4.
    const uint16_t rowOffset = static_cast<uint16_t>((eeprom.words[21] & 0xFF) - (width <= 176 ? 1 : 0));
    for (int i = 0; i < n; ++i) {
        const uint16_t column = static_cast<uint16_t>(eeprom.DefectColumn(i) + columnOffset);
        const uint16_t row = static_cast<uint16_t>(eeprom.DefectRow(i) + rowOffset);
        chip.WriteBridge(0x86B0, static_cast<uint16_t>(i));
        chip.WriteBridge(0x86B1, column & 0xFF);
        // Positions go out as eight low bits and two high bits, so 0 to 1023 fits: column 300
        // (0x12C) is sent as 0x2C and 1.
        chip.WriteBridge(0x86B2, (column >> 8) & 3);
        chip.WriteBridge(0x86B3, row & 0xFF);
        chip.WriteBridge(0x86B4, (row >> 8) & 3);
    }
    // Written after the last entry, this is the value set before the loop with bit 3 added.
    chip.WriteBridge(0x8660, 0x1E);
}

}
