// RvDrvIns -setup <hardware id> [-plugin <module>] [-package <file>] [-cameras n] [-postinstall] [-record]
//          [-restart]; RvDrvIns --help prints the usage.
// Installs cameras from the driver package (rv2040.pkg beside the program
// unless named), or with -cameras 0 only the package's services, on the process's
// emulated machine (see services/process_machine.h for its folder), then
// says what the co-installer left: the programs it started, the run-once
// value it wrote and whether the HAL service's device opens.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/kernel/io_manager.h"
#include "platform/kernel/machine.h"
#include "platform/registry/value.h"
#include "platform/services/process_machine.h"
#include "platform/win32/launcher.h"
#include "tools/camera-outside/rvdrvins/driver_installer.h"

int main(int argc, char **argv)
{
    try {
        namespace fs = std::filesystem;
        rvdrvins::Options options;
        std::string reason;
        if (!rvdrvins::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, reason)) {
            std::cerr << "RvDrvIns: " << reason << ".\n" << rvdrvins::Usage;
            return 2;
        }
        if (options.help) {
            std::cout << rvdrvins::Usage;
            return 0;
        }
        std::error_code error;
        const fs::path programFolder = fs::read_symlink("/proc/self/exe", error).parent_path();
        std::ifstream package(programFolder / options.package);
        std::stringstream text;
        text << package.rdbuf();
        options.packageText = text.str();
        win32::LaunchLedger::SetRecording(options.record);

        services::ProcessMachine *booted = services::ProcessMachine::Get(reason);
        if (booted == nullptr) {
            std::cerr << reason << "\n";
            return 1;
        }
        kernel::Machine &machine = booted->machine();
        std::vector<std::string> report;
        const int result = rvdrvins::InstallCameras(options, *booted, report);
        for (const auto &line : report)
            std::cout << line << "\n";
        for (const auto &launch : win32::LaunchLedger::Launches()) {
            std::cout << "started " << launch.program;
            for (const auto &argument : launch.arguments)
                std::cout << " " << argument;
            std::cout << "\n";
        }
        const std::string runOnce = "Machine\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
        if (const auto value = machine.Registry().value(runOnce, "RV2040 Config Applet"))
            std::cout << "run once " << registry::ToUtf8(value->AsString().value_or(u"")) << "\n";
        PEPROCESS process = machine.CreateProcess("check");
        const auto opened = machine.Io().Open(process, u"\\\\.\\RVCAM_CDI");
        std::cout << "\\\\.\\RVCAM_CDI " << (opened.status == STATUS_SUCCESS ? "opens" : "does not open") << "\n";
        if (opened.status == STATUS_SUCCESS)
            machine.Io().Close(process, opened.handle);
        services::ProcessMachine::End();
        return result;
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
