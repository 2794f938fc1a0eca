#pragma once

// The camera's machine for a host program, in process: an emulated machine
// on a disk of its own (drive C: and the Windows folder under one top
// folder), its clock on real time, the simulated camera plugged in with
// the real minidriver started, and the camera's device record as setup
// leaves it, so that the bridge and the device lists find it by its
// description.

#include <filesystem>
#include <memory>
#include <string>

#include "rvcamvd.h"

namespace camera_outside {

class CameraMachine {
public:
    // The top folder is emptied first; ready() tells whether the camera
    // started, why() why not.
    explicit CameraMachine(const std::filesystem::path &top);
    ~CameraMachine();
    CameraMachine(const CameraMachine &) = delete;
    CameraMachine &operator=(const CameraMachine &) = delete;

    bool ready() const { return why_.empty(); }
    const std::string &why() const { return why_; }
    kernel::Machine &machine() { return *machine_; }

private:
    std::unique_ptr<kernel::Machine> machine_;
    std::unique_ptr<usb::Bus> bus_;
    rvcamvd::Installation camera_;
    std::string why_;
};

} // namespace camera_outside
