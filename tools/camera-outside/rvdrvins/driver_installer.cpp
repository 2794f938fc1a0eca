/*
 * Turns a command line into options and installs the requested number of simulated cameras from a
 * driver package, telling an optional plug-in about each stage. The caller has to put the
 * package's text into the options between parsing and installing, because parsing only records the
 * package's name. Bad input is refused before any camera is plugged in, whereas a camera that
 * fails later is noted in the report and the next one is still tried.
 */
#include "tools/camera-outside/rvdrvins/driver_installer.h"

#include <charconv>
#include <strings.h>

#include "camera/contracts/installer_plugins.h"
#include "platform/devices/simulated_install.h"
#include "platform/services/process_machine.h"
#include "platform/win32/modules.h"

namespace rvdrvins {

using namespace installer;

bool ParseOptions(const std::vector<std::string> &arguments, Options &options, std::string &reason)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        // An option that needs a value but stands last falls through to the error at the end of
        // the chain.
        const bool hasValue = i + 1 < arguments.size();
        if (a == "--help" || a == "-h") {
            // Help wins at once: later arguments are not read and the hardware id is not required.
            options.help = true;
            return true;
        }
        if (a == "-setup" && hasValue) {
            options.hardwareId = arguments[++i];
        } else if (a == "-plugin" && hasValue) {
            options.plugin = arguments[++i];
        } else if (a == "-package" && hasValue) {
            options.package = arguments[++i];
        } else if (a == "-cameras" && hasValue) {
            const std::string &n = arguments[++i];
            const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), options.cameras);
            // The end check refuses trailing characters: "2x" parses as 2 but stops before the x.
            // "-1" parses whole and fails the range.
            if (error != std::errc() || end != n.data() + n.size() || options.cameras < 0 || options.cameras > 8) {
                reason = "-cameras takes 0 to 8";
                return false;
            }
        } else if (a == "-postinstall") {
            options.postInstall = true;
        } else if (a == "-record") {
            options.record = true;
        } else if (a == "-restart") {
            options.restart = true;
        } else {
            reason = "unknown or incomplete option " + a;
            return false;
        }
    }
    if (options.hardwareId.empty()) {
        reason = "give the camera's hardware id with -setup";
        return false;
    }
    return true;
}

int InstallCameras(const Options &options, services::ProcessMachine &machine, std::vector<std::string> &report)
{
    auto package = devices::ParseDriverPackage(options.packageText);
    if (!package) {
        report.push_back("the driver package is not valid");
        return 1;
    }
    // As when the driver's files are in use: the installation ends with the
    // cameras waiting for the restart, their driver not started.
    package->restart = package->restart || options.restart;
    bool known = false;
    // Hardware ids are compared without regard to case, so usb\vid_f1c7 matches USB\VID_F1C7.
    for (const auto &id : package->hardwareIds)
        known = known || strcasecmp(id.c_str(), options.hardwareId.c_str()) == 0;
    if (!known) {
        report.push_back("the package does not install " + options.hardwareId);
        return 1;
    }
    // Hardware that comes later (a reader a port brings) finds its services.
    if (options.cameras == 0) {
        // This path returns before the plug-in is loaded, so it gets no messages even when one is
        // named.
        devices::InstallServices(*package);
        report.push_back("the services of " + options.hardwareId + " installed");
        return 0;
    }
    HMODULE plugin = options.plugin.empty() ? nullptr : win32::LoadLibraryA(options.plugin.c_str());
    decltype(&rvDriverInsEntryPoint) entry = nullptr;
    if (plugin != nullptr)
        win32::Bind(plugin, exports::DriverInstallerEntry, entry);
    // A named plug-in must load, export the entry point and answer Hello correctly before anything
    // is installed. Without a name the check is skipped and entry stays null, which turns tell
    // into a no-op.
    if (!options.plugin.empty() && (entry == nullptr || entry(nullptr, Hello, nullptr) != HelloAnswer)) {
        report.push_back("the plug-in " + options.plugin + " does not answer");
        if (plugin != nullptr)
            win32::FreeLibrary(plugin);
        return 1;
    }
    const auto tell = [entry](UINT message, void *data) {
        if (entry != nullptr)
            entry(nullptr, message, data);
    };
    tell(BeforeInstall, nullptr);
    int result = 0;
    for (int n = 1; n <= options.cameras; ++n) {
        // The camera is plugged in before its installation starts, and stays
        // part of the machine's hardware from now on.
        const services::HardwareLine hardware{options.hardwareId, CameraModel};
        const services::BootDevice camera = machine.Plug(hardware, package->description);
        if (camera.physicalDevice == nullptr) {
            report.push_back(options.hardwareId + " camera " + std::to_string(n) + " could not be plugged");
            result = 1;
            continue;
        }
        // Reached only after a successful plug, so a camera that the machine refused is not
        // described for later boots.
        machine.Describe(hardware);
        // The hook lends the installation a way to start the driver for this camera's device. It
        // captures by reference and so must not outlive this pass of the loop.
        devices::InstallHooks hooks{[&](const std::string &) {
            return NT_SUCCESS(machine.Start(camera.physicalDevice)) ? devices::StartOutcome::Started
                                                                    : devices::StartOutcome::Failed;
        }};
        const auto outcome = devices::RunDeviceInstall(*package, camera.instancePath, hooks);
        report.push_back(camera.instancePath +
                         (outcome.error == 0 ? " installed" : " failed, error " + std::to_string(outcome.error)));
        if (outcome.error != 0)
            result = 1;
    }
    // The message carries a pointer to the value, so the value needs a variable that lives through
    // the call. It is sent once, after the last camera, even if some failed.
    DWORD done = ProgressDone;
    tell(Progress, &done);
    tell(AfterInstall, nullptr);
    if (options.postInstall)
        tell(PostInstall, nullptr);
    // Unloading comes last because tell calls into the module.
    if (plugin != nullptr)
        win32::FreeLibrary(plugin);
    return result;
}

} // namespace rvdrvins
