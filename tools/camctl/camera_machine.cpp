#include "camera_machine.h"

#include <cstdio>
#include <stdexcept>

#include "devices/device_sets.h"
#include "devices/installation.h"
#include "kernel/pnp_manager.h"
#include "registry/views.h"
#include "streaming/ks.h"
#include "win32/folders.h"

namespace camctl {

namespace {

constexpr const char *mapperKey =
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm";

// The libraries lie beside the tool.
std::filesystem::path besideTheTool(const char *name)
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

std::string hex(NTSTATUS status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

} // namespace

CameraMachine::CameraMachine(const std::filesystem::path &folder)
{
    std::filesystem::create_directories(folder / "WINDOWS");
    kernel::MachineOptions options;
    options.folder = folder;
    options.systemRoot = folder / "WINDOWS";
    options.realTimeClock = true;
    machine_ = std::make_unique<kernel::Machine>(options);
    win32::SetDriveFolder('C', folder);
    // The platform's installation makes the mapper's key.
    registry::UserView(machine_->registry()).createKey(mapperKey);

    NTSTATUS status = STATUS_UNSUCCESSFUL;
    halService_ = machine_->loadDriver("RVCAM_CDI", besideTheTool("libRvcamCd.so"), status);
    if (halService_ == nullptr)
        throw std::runtime_error("the HAL service driver did not load: " + hex(status));
    bus_ = std::make_unique<usb::Bus>();
    status = rvcamvd::Install(*machine_, *bus_, rvcamvd::MakeSimulatedCamera(), camera_);
    if (!NT_SUCCESS(status))
        throw std::runtime_error("the camera did not start: " + hex(status));
    // What setup leaves for the camera: its device record, and the HAL
    // service's name in its driver key.
    const std::string driverKey = devices::InstallDevice(
        machine_->registry(), {machine_->pnp().instancePath(camera_.physicalDevice),
                               win32::GUID_DEVCLASS_IMAGE,
                               "Image",
                               {std::string(rvcamvd::kHardwareId) + "&REV_0100", rvcamvd::kHardwareId},
                               rvcamvd::kDeviceName,
                               "Orvanta",
                               rvcamvd::kServiceName,
                               {ks::categoryCapture}});
    machine_->registry().setValue(driverKey, "RvHalServiceName", registry::Value::string(u"RVCAM_CDI"));
}

CameraMachine::~CameraMachine()
{
    if (camera_.physicalDevice != nullptr)
        machine_->pnp().send(camera_.physicalDevice, kernel::PnpRequest::Remove);
    bus_.reset();
    if (halService_ != nullptr)
        machine_->unloadDriver(halService_);
    win32::SetDriveFolder('C', {});
}

} // namespace camctl
