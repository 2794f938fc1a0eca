// The driver's installation on an emulated machine, for the driver's own
// test rigs.

#include <filesystem>

#include "camera/driver/minidriver/rvcamvd.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/system_files.h"
#include "platform/registry/store.h"

namespace rvcamvd {

NTSTATUS Install(kernel::Machine &machine, usb::Bus &bus, std::unique_ptr<usb::SimulatedCamera> camera,
                 Installation &installed, usb::PortOptions port)
{
    machine.Registry().CreateKey(SettingsKey);
    if (const auto folder = machine.Files().HostPath(KernelStillFolder.data())) {
        std::error_code ignored;
        std::filesystem::create_directories(*folder, ignored);
    }
    NTSTATUS status = STATUS_SUCCESS;
    if (installed.driver == nullptr) {
        installed.driver = machine.LoadDriver(ServiceName, DriverEntry, status);
        if (installed.driver == nullptr)
            return status;
    }
    installed.camera = camera.get();
    if (port.friendlyName.empty())
        port.friendlyName = DeviceName;
    installed.physicalDevice = bus.PlugIn(std::move(camera), port);
    status = machine.Pnp().AddDevice(installed.driver, installed.physicalDevice);
    if (NT_SUCCESS(status))
        status = machine.Pnp().SendRequest(installed.physicalDevice, kernel::PnpRequest::Start);
    // A camera that did not start has no started adapter, so no capture
    // host lists it; the reason stays in the machine's trace.
    if (!NT_SUCCESS(status))
        DbgPrint("RvcamVd: %s did not start (0x%08X)\n", DeviceName, static_cast<unsigned>(status));
    return status;
}

} // namespace rvcamvd
