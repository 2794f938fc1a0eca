/*
 * Sets up a machine with the simulated camera's driver installed, for tests of a capture host.
 * Each install reads the driver package, plugs a camera, runs the device install with a hook that
 * starts it, and records the device in cameras_. The first failure leaves its reason in why_,
 * which ends the constructor's loop. Unplugging takes a camera out of cameras_, so the destructor
 * detaches just those still plugged.
 */
#include "camera/driver/minidriver/testing/installed_camera_machine.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "camera/driver/minidriver/rvcamvd.h"
#include "platform/devices/driver_package.h"
#include "platform/devices/simulated_install.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/usb/bus.h"

namespace rvcam::testing {

namespace {

// The device model of the simulated camera (libRvcamSim.so), as the
// installer describes it in the machine's hardware.
constexpr const char *CameraModel = "RvcamSim";

// The package the installer installs, beside it in the program folder.
std::optional<devices::DriverPackage> CameraPackage()
{
    std::ifstream file(services::InstalledFolder() / "rv2040.pkg");
    std::stringstream text;
    text << file.rdbuf();
    auto package = devices::ParseDriverPackage(text.str());
    // The co-installer is the installer's own tests' part: it would start
    // the camera's programs.
    if (package)
        package->coInstallers.clear();
    return package;
}

} // namespace

InstalledCameraMachine::InstalledCameraMachine(int cameras)
{
    // The pump must run before the first install, because starting a camera may wait on the
    // virtual clock.
    pump_ = std::make_unique<kernel::testing::ClockPump>(machine());
    for (int n = 0; n < cameras && why_.empty(); ++n)
        Install();
}

InstalledCameraMachine::~InstalledCameraMachine()
{
    // Detaching comes before the pump stops, so that a removal waiting on the clock can still
    // finish.
    for (PDEVICE_OBJECT camera : cameras_)
        processMachine().Detach(camera);
    pump_->Stop();
}

PDEVICE_OBJECT InstalledCameraMachine::Install(const std::string &friendlyName)
{
    const auto package = CameraPackage();
    if (!package) {
        why_ = "the camera's driver package did not read";
        return nullptr;
    }
    services::ProcessMachine &running = processMachine();
    const services::HardwareLine hardware{rvcamvd::HardwareId, CameraModel};
    const services::BootDevice camera = running.Plug(hardware,
                                                     friendlyName.empty() ? package->description : friendlyName);
    if (camera.physicalDevice == nullptr) {
        why_ = "the simulated camera did not plug";
        return nullptr;
    }
    running.Describe(hardware);
    // The hook captures locals by reference, so it is valid only while this call runs.
    const devices::InstallHooks hooks{[&](const std::string &) {
        return NT_SUCCESS(running.Start(camera.physicalDevice)) ? devices::StartOutcome::Started
                                                                : devices::StartOutcome::Failed;
    }};
    const devices::InstallOutcome outcome = devices::RunDeviceInstall(*package, camera.instancePath, hooks);
    if (outcome.error != 0) {
        why_ = camera.instancePath + " did not install: error " + std::to_string(outcome.error);
        // A camera that failed to install is taken off again here, since it never enters cameras_
        // and the destructor would not find it.
        running.Detach(camera.physicalDevice);
        return nullptr;
    }
    cameras_.push_back(camera.physicalDevice);
    return camera.physicalDevice;
}

void InstalledCameraMachine::UnplugCamera(PDEVICE_OBJECT camera)
{
    // Erasing first keeps the destructor from detaching this camera a second time; a device not in
    // the list, or already unplugged, is ignored.
    if (std::erase(cameras_, camera) == 0)
        return;
    processMachine().bus().PullOut(camera);
    machine().Pnp().SendRequest(camera, kernel::PnpRequest::SurpriseRemoval);
}

} // namespace rvcam::testing
