#pragma once

// RvDrvIns, the camera maker's driver installer, as a stand-in: it loads its
// plug-in (the co-installer) and drives it with its messages around the
// installation of each camera, which it runs from the camera's driver
// package on the emulated machine: the device installation with the
// co-installer's passes, and the start of the minidriver on a simulated
// camera plugged into the bus.

#include <string>
#include <vector>

#include "kernel/objects.h"

namespace usb {
class Bus;
}

namespace rvdrvins {

struct Options {
    std::string hardwareId; // -setup
    std::string plugin;     // -plugin
    int cameras = 1;        // -cameras
    std::string packageText;
    bool postInstall = false; // -postinstall: also message 0x106
    bool record = false;      // -record: programs are recorded, not started
    bool restart = false;     // -restart: the cameras wait for the next start of the system
};

// Options from a command line (without the program's name); false with the
// reason for a bad one.
bool ParseOptions(const std::vector<std::string> &arguments, Options &options, std::string &reason);

// What the installation plugged in and loaded.
struct Installed {
    PDRIVER_OBJECT driver = nullptr;
    std::vector<PDEVICE_OBJECT> cameras;
};

// Installs the cameras on the current machine's bus. 0 when every camera
// installed, else 1; report gets a line per step.
int InstallCameras(const Options &options, usb::Bus &bus, Installed &installed, std::vector<std::string> &report);
// The cameras removed and the minidriver unloaded, before the bus goes.
void RemoveCameras(Installed &installed);

} // namespace rvdrvins
