#include "capture/device_catalog.h"

#include "capture/simulated_device.h"
#include "capture/system_camera.h"

namespace capture {

std::vector<DeviceEntry> ListDevices(const std::vector<DeviceSource> &sources)
{
    std::vector<DeviceEntry> devices;
    for (DeviceSource source : sources) {
        switch (source) {
        case DeviceSource::Simulated: devices.push_back(SimulatedDeviceEntry()); break;
        case DeviceSource::System:
            for (DeviceEntry &camera : SystemCameraEntries())
                devices.push_back(std::move(camera));
            break;
        }
    }
    return devices;
}

} // namespace capture
