#pragma once

// The camera's machine for a developer, in process: an emulated machine
// whose registry lives in a machine folder (so that values persist from
// one run to the next), its clock on real time, the HAL service driver
// loaded, and the simulated camera plugged in with its driver started.

#include <filesystem>
#include <memory>
#include <string>

#include "kernel/machine.h"
#include "rvcamvd.h"
#include "usb/bus.h"

namespace camctl {

class CameraMachine {
public:
    // Throws std::runtime_error with the reason when the machine, the
    // service or the camera cannot start.
    explicit CameraMachine(const std::filesystem::path &folder);
    ~CameraMachine();
    CameraMachine(const CameraMachine &) = delete;
    CameraMachine &operator=(const CameraMachine &) = delete;

    kernel::Machine &machine() { return *machine_; }

private:
    std::unique_ptr<kernel::Machine> machine_;
    std::unique_ptr<usb::Bus> bus_;
    rvcamvd::Installation camera_;
    PDRIVER_OBJECT halService_ = nullptr;
};

} // namespace camctl
