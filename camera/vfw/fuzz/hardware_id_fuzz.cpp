// The driver's checks on what the device services hand back: a
// hardware-id list and the HAL service's name, any bytes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "camera/vfw/hardware_id.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    vfw::HardwareIdListHolds(bytes, vfw::cameraHardwareId);
    vfw::PlainServiceName(bytes);
    return 0;
}
