#pragma once

// What the driver asks of the device installation services: the devices
// behind the capture interface class, and every installed device of the
// imaging setup class with its driver key's HAL service name. The answers
// are the raw bytes the services give, so that the checks on them stay in
// one place (hardware_id.h). Tests put their own services in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win32/types.h"

namespace vfw {

// The device-node status bit of a device whose driver is loaded.
constexpr ULONG DN_DRIVER_LOADED = 0x00000002;

// How many bytes of a hardware-id list or a registry text are read.
constexpr size_t propertyBytes = 259;

struct CaptureDevice {
    std::vector<uint8_t> hardwareIds; // at most propertyBytes
    ULONG nodeStatus;
    std::vector<std::string> interfacePaths; // of the capture class, first first
};

struct ImagingDevice {
    std::vector<uint8_t> hardwareIds;    // at most propertyBytes
    bool present;                        // plugged in now
    bool halServiceNameRead;             // the driver key and its value could be read
    std::vector<uint8_t> halServiceName; // at most propertyBytes
};

class DeviceServices {
public:
    virtual ~DeviceServices() = default;
    // Present devices with an interface of the capture class.
    virtual std::vector<CaptureDevice> captureDevices() = 0;
    // Installed devices of the imaging class, present or not.
    virtual std::vector<ImagingDevice> imagingDevices() = 0;
};

// The services the driver uses: the machine's unless a test set others.
DeviceServices &CurrentDeviceServices();
// Null puts the machine's back.
void SetDeviceServices(DeviceServices *services);

} // namespace vfw
