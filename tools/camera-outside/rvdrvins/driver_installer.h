#pragma once

// RvDrvIns, the camera maker's driver installer, as a stand-in: it loads its
// plug-in (the co-installer) and drives it with its messages around the
// installation of each camera, which it runs from the camera's driver
// package on the process's emulated machine: the simulated camera plugged
// into the bus and described in the machine folder's hardware (so that the
// machine plugs it again at each boot), the device installation with the
// co-installer's passes, and the start of the camera's driver by its service
// name.

#include <string>
#include <vector>

namespace services {
class ProcessMachine;
}

namespace rvdrvins {

struct Options {
    std::string hardwareId;             // -setup
    std::string plugin;                 // -plugin (none: no plug-in is told)
    int cameras = 1;                    // -cameras (0: the package's services only)
    std::string package = "rv2040.pkg"; // -package (a name alone: beside the program)
    std::string packageText;
    bool postInstall = false; // -postinstall: also message 0x106
    bool record = false;      // -record: programs are recorded, not started
    bool restart = false;     // -restart: the cameras wait for the next start of the system
    bool help = false;        // --help or -h: the usage, nothing else
};

// The usage the program prints for --help and after a bad argument.
constexpr const char *Usage =
    "Usage: RvDrvIns -setup <hardware id> [-plugin <module>] [-package <file>] [-cameras n] [-postinstall]\n"
    "                [-record] [-restart]\n"
    "Installs the cameras of the driver package (rv2040.pkg beside the program unless -package names\n"
    "another) on the emulated machine of CALVANE_MACHINE_FOLDER, else of the machine folder beside the\n"
    "program. -cameras 0 installs the package's services only; -record notes the programs the\n"
    "co-installer starts instead of starting them; -restart leaves the cameras for the next start.\n";

// Options from a command line (without the program's name); false with the
// reason for a bad one. With --help or -h, true with help set.
bool ParseOptions(const std::vector<std::string> &arguments, Options &options, std::string &reason);

// The device model of the simulated camera (libRvcamSim.so).
constexpr const char *CameraModel = "RvcamSim";

// Installs the cameras on the machine. 0 when every camera installed, else
// 1; report gets a line per step.
int InstallCameras(const Options &options, services::ProcessMachine &machine, std::vector<std::string> &report);

} // namespace rvdrvins
