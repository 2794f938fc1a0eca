#include "camera_machine.h"

#include <cstdio>

#include "devices/device_sets.h"
#include "devices/installation.h"
#include "kernel/pnp_manager.h"
#include "registry/value.h"
#include "streaming/ks.h"
#include "streaming/ks_filter.h"
#include "win32/folders.h"

namespace camera_outside {

namespace fs = std::filesystem;

CameraMachine::CameraMachine(const fs::path &top)
{
    std::error_code error;
    fs::remove_all(top, error);
    fs::create_directories(top / "windows");
    fs::create_directories(top / "c");
    win32::SetDriveFolder('C', top / "c");
    kernel::MachineOptions options;
    // The Windows folder user mode names is the driver's \SystemRoot.
    options.systemRoot = top / "windows";
    // The driver's polls, the frame rate and the host's waits in real time.
    options.realTimeClock = true;
    machine_ = std::make_unique<kernel::Machine>(options);
    bus_ = std::make_unique<usb::Bus>();
    const NTSTATUS status = rvcamvd::Install(*machine_, *bus_, rvcamvd::MakeSimulatedCamera(), camera_);
    if (!NT_SUCCESS(status)) {
        char text[64];
        std::snprintf(text, sizeof text, "the camera did not start (status 0x%08X)", static_cast<unsigned>(status));
        why_ = text;
        return;
    }
    // What setup leaves: an imaging device of the camera's description,
    // with its name in the capture interface's key.
    const std::string instance = machine_->pnp().instancePath(camera_.physicalDevice);
    devices::InstallDevice(machine_->registry(), {instance,
                                                  win32::GUID_DEVCLASS_IMAGE,
                                                  "Image",
                                                  {rvcamvd::kHardwareId},
                                                  rvcamvd::kDeviceName,
                                                  "Orvanta",
                                                  rvcamvd::kServiceName,
                                                  {ks::categoryCapture, ks::categoryVideo}});
    const std::string link = std::string("\\\\?\\") +
                             devices::InterfaceKeyName(instance, ks::categoryCapture).substr(4);
    machine_->registry().setValue(streaming::filterInterfaceKey(link), "FriendlyName",
                                  registry::Value::string(registry::toUtf16(rvcamvd::kDeviceName)));
}

CameraMachine::~CameraMachine()
{
    // The driver lets the camera go before the bus and the machine end.
    if (camera_.physicalDevice != nullptr)
        machine_->pnp().send(camera_.physicalDevice, kernel::PnpRequest::Remove);
    bus_.reset();
    machine_.reset();
    win32::SetDriveFolder('C', {});
}

} // namespace camera_outside
