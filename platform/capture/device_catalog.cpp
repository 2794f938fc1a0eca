/*
 * Turns parsed source names into connectable entries, appended to one list in the order of the
 * names. A simulated name gives one entry, the system source as many as the camera lookup returns,
 * and an emulated name one or none.
 */
#include "platform/capture/device_catalog.h"

#include "platform/capture/device_setting.h"
#include "platform/capture/emulated_camera.h"
#include "platform/capture/simulated_device.h"
#include "platform/capture/system_camera.h"

namespace capture {

std::vector<DeviceEntry> ListDevices(const std::vector<DeviceSourceName> &sources)
{
    std::vector<DeviceEntry> devices;
    for (const DeviceSourceName &source : sources) {
        switch (source.source) {
        case DeviceSource::Simulated:
            devices.push_back(SimulatedDeviceEntry(source.section.isEmpty() ? SimulatedCamera()
                                                                            : ReadSimulatedCamera(source.section)));
            break;
        case DeviceSource::System:
            for (DeviceEntry &camera : SystemCameraEntries())
                devices.push_back(std::move(camera));
            break;
        case DeviceSource::Emulated:
            // An empty name asks for the installed driver's camera. Without one nothing comes
            // back, and the source is skipped while the others are still listed.
            if (std::optional<DeviceEntry> camera = EmulatedCameraEntry(
                    source.section.isEmpty() ? QString() : ReadEmulatedCameraName(source.section)))
                devices.push_back(std::move(*camera));
            break;
        }
    }
    return devices;
}

} // namespace capture
