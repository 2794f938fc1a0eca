// The driver's checks on what the device services hand back: a
// hardware-id list and the HAL service's name, any bytes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "camera/common/hardware_id.h"
#include "camera/vfw/service_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    rvcam::common::HardwareIdListHolds(bytes, rvcamvd::HardwareId);
    vfw::PlainServiceName(bytes);
    return 0;
}
