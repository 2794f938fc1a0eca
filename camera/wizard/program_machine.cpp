/*
 * Boots a machine from a folder and starts a simulated camera for each numbered instance
 * registered under the camera's hardware id. The constructor reads those instances from the
 * registry, plugs them into one bus in number order and hands the driver on from one installation
 * to the next. A camera that fails to start leaves a line of text and the loop goes on. The
 * destructor removes the devices before the driver, the bus and the machine.
 */
#include "program_machine.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "devices/installation.h"
#include "kernel/machine.h"
#include "kernel/pnp_manager.h"
#include "registry/store.h"
#include "registry/value.h"
#include "rvcamvd.h"
#include "usb/bus.h"

namespace wizard {

namespace {

// The instance numbers of the cameras installed, lowest first, with the
// names their installation gave them.
struct InstalledCamera {
    int number;
    std::string friendlyName;
};

std::vector<InstalledCamera> InstalledCameras(const registry::Store &store)
{
    const std::string key = std::string(devices::enumKey) + "\\" + rvcamvd::kHardwareId;
    std::vector<InstalledCamera> cameras;
    for (const std::string &instance : store.subkeys(key)) {
        int number = 0;
        const auto [end, error] = std::from_chars(instance.data(), instance.data() + instance.size(), number);
        // The whole key name must be a number from 1 up: "12a" stops early at the 'a', and "0" is
        // too low.
        if (error != std::errc() || end != instance.data() + instance.size() || number < 1)
            continue;
        const auto name = store.value(key + "\\" + instance, "FriendlyName");
        const auto text = name ? name->asString() : std::nullopt;
        // A camera without a readable name is still kept, with an empty one.
        cameras.push_back({number, text ? registry::toUtf8(*text) : std::string()});
    }
    // Compared as numbers, so 2 comes before 10, which a comparison of texts would reverse.
    std::sort(cameras.begin(), cameras.end(), [](const auto &a, const auto &b) { return a.number < b.number; });
    return cameras;
}

} // namespace

std::filesystem::path ProgramMachine::Folder()
{
    if (const char *named = std::getenv("CALVANE_MACHINE_FOLDER"); named != nullptr && *named != '\0')
        return named;
    std::error_code error;
    // If the link cannot be read, the path is empty and the result is "machine" in the current
    // directory.
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "machine";
}

ProgramMachine::ProgramMachine(const std::filesystem::path &folder)
{
    kernel::MachineOptions options;
    options.folder = folder / "registry";
    options.systemRoot = folder / "WINDOWS";
    options.realTimeClock = true;
    std::error_code error;
    std::filesystem::create_directories(options.folder, error);
    std::filesystem::create_directories(options.systemRoot / "SYSTEM32", error);
    machine_ = std::make_unique<kernel::Machine>(options);
    bus_ = std::make_unique<usb::Bus>();
    // The bus numbers its devices from 1 in the order they are plugged, as
    // the installation did.
    for (const InstalledCamera &camera : InstalledCameras(machine_->registry())) {
        rvcamvd::Installation installed;
        // Null for the first camera; later ones receive the driver the previous installation
        // returned.
        installed.driver = driver_;
        usb::PortOptions port;
        port.friendlyName = camera.friendlyName;
        const NTSTATUS status = rvcamvd::Install(*machine_, *bus_, rvcamvd::MakeSimulatedCamera(), installed, port);
        driver_ = installed.driver;
        // Recorded even when the status is a failure, so the destructor removes that device too.
        if (installed.physicalDevice != nullptr)
            cameras_.push_back(installed.physicalDevice);
        if (!NT_SUCCESS(status))
            problems_.push_back("camera " + std::to_string(camera.number) + " did not start, status " +
                                std::to_string(ULONG(status)));
    }
}

ProgramMachine::~ProgramMachine()
{
    for (PDEVICE_OBJECT camera : cameras_)
        machine_->pnp().send(camera, kernel::PnpRequest::Remove);
    if (driver_ != nullptr)
        machine_->unloadDriver(driver_);
    bus_.reset();
    machine_.reset();
}

} // namespace wizard
