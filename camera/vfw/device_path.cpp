#include "device_path.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hal_client.h"
#include "hardware_id.h"
#include "kernel/registry_api.h"
#include "kernel/user_memory.h"

namespace vfw {

namespace {

using halservice::HalServiceRequest;

// The interface path field the driver copies into: 259 characters at most,
// zero-filled.
using PathField = std::array<char, MAX_PATH>;

std::optional<std::string> halServiceName(DeviceServices &services)
{
    for (const ImagingDevice &d : services.imagingDevices()) {
        // An unplugged camera stays installed with its old name; only a
        // present one names the service that serves this load.
        if (d.present && HardwareIdListHolds(d.hardwareIds, cameraHardwareId))
            return d.halServiceNameRead ? PlainServiceName(d.halServiceName) : std::nullopt;
    }
    return std::nullopt;
}

HalServiceRequest withText(std::string_view text)
{
    HalServiceRequest r{};
    const size_t n = std::min(text.size(), sizeof r.Text - 1);
    std::memcpy(r.Text, text.data(), n);
    r.TextLength = static_cast<uint32_t>(n);
    return r;
}

} // namespace

std::optional<std::string> CaptureInterfacePath(DeviceServices &services)
{
    for (const CaptureDevice &d : services.captureDevices()) {
        if (!HardwareIdListHolds(d.hardwareIds, cameraHardwareId) || (d.nodeStatus & DN_DRIVER_LOADED) == 0 ||
            d.interfacePaths.empty())
            continue;
        return d.interfacePaths.front().substr(0, MAX_PATH - 1);
    }
    return std::nullopt;
}

bool WriteDevicePath(DeviceServices &services)
{
    const auto path = CaptureInterfacePath(services);
    if (!path)
        return false;
    const auto name = halServiceName(services);
    if (!name)
        return false;
    auto service = HalClient::open(*name);
    if (!service)
        return false;

    const auto opened = service->call(halservice::IOCTL_HALSVC_OPEN_KEY,
                                      withText(std::string("\\Registry\\Machine\\") + mapperKey));
    if (!opened || opened->Result != halservice::halResultDone || opened->KeyOut == 0)
        return false;

    PathField field{};
    std::copy(path->begin(), path->end(), field.begin());
    const kernel::MappedUserBuffer mapped(PsGetCurrentProcess(),
                                          std::span(reinterpret_cast<const uint8_t *>(field.data()), field.size()));
    HalServiceRequest set = withText(devicePathValue);
    set.KeyHandle = opened->KeyOut;
    set.ValueType = REG_SZ;
    set.DataSize = static_cast<uint32_t>(path->size());
    set.DataAddress = mapped.address();
    const auto written = service->call(halservice::IOCTL_HALSVC_SET_VALUE, set);

    HalServiceRequest close{};
    close.KeyHandle = opened->KeyOut;
    service->call(halservice::IOCTL_HALSVC_CLOSE_KEY, close);
    return written && written->Result == halservice::halResultDone;
}

} // namespace vfw
