#pragma once

// How the camera's control code reaches the chips: one bridge register at
// a time, and the sensor's 16-bit registers through the bridge. The driver
// implements the bridge access with its vendor requests; tests record it.

#include <cstdint>

namespace rvcam::pipeline {

constexpr uint32_t StatusSuccess = 0;
constexpr uint32_t StatusUnsuccessful = 0xC0000001;

class BridgeRegisters {
public:
    virtual ~BridgeRegisters() = default;
    // True when the request went through (or was queued).
    virtual bool Write(uint16_t reg, uint16_t value) = 0;
    // True with the register's byte; a read that failed or is still
    // pending has no value and answers false.
    virtual bool Read(uint16_t reg, uint8_t &value) = 0;
};

// What the exposure engine writes.
class ExposureRegisters {
public:
    virtual ~ExposureRegisters() = default;
    // StatusSuccess, or StatusUnsuccessful when a request failed.
    virtual uint32_t WriteSensor(uint8_t reg, uint16_t value) = 0;
    virtual bool WriteBridge(uint16_t reg, uint16_t value) = 0;
};

}
