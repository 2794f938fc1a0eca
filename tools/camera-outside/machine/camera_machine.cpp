#include "tools/camera-outside/machine/camera_machine.h"

#include <fstream>
#include <sstream>

#include "camera/contracts/camera_driver.h"
#include "platform/services/process_machine.h"
#include "platform/win32/launcher.h"
#include "platform/win32/modules.h"
#include "platform/win32/resource_modules.h"
#include "tools/camera-outside/rvdrvins/driver_installer.h"

namespace camera_outside {

namespace fs = std::filesystem;

namespace {

// The package lies beside the installer, in the program folder.
std::string PackageText()
{
    std::ifstream file(services::InstalledFolder() / "rv2040.pkg");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

CameraMachine::CameraMachine(const fs::path &top)
{
    if (!top.is_absolute()) {
        why_ = "the machine's folder \"" + top.string() + "\" is no full path";
        return;
    }
    services::ProcessMachine *booted = services::ProcessMachine::Boot(top, {}, why_);
    if (booted == nullptr)
        return;
    // The installer's plug-in and the co-installer, with their resources,
    // lie in the program folder too.
    win32::Modules::AddSearchFolder(services::InstalledFolder());
    win32::ResourceModules::AddSearchFolder(services::InstalledFolder());
    rvdrvins::Options options;
    options.hardwareId = rvcamvd::HardwareId;
    options.plugin = "RvcamPn.dll";
    options.packageText = PackageText();
    // The co-installer's programs are noted, not started: the host is the
    // program that runs.
    const bool recording = win32::LaunchLedger::Recording();
    if (!recording)
        win32::LaunchLedger::SetRecording(true);
    std::vector<std::string> report;
    if (rvdrvins::InstallCameras(options, *booted, report) != 0)
        why_ = "the camera did not install: " + (report.empty() ? std::string("no report") : report.back());
    if (!recording)
        win32::LaunchLedger::SetRecording(false);
}

CameraMachine::~CameraMachine() { services::ProcessMachine::End(); }

kernel::Machine &CameraMachine::machine() { return services::ProcessMachine::Running()->machine(); }

} // namespace camera_outside
