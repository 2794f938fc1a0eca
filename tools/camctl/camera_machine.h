#pragma once

// The camera's machine for a developer, in process: the process's machine
// (services/process_machine.h), booted from the machine folder the driver
// installer set the camera up in, CALVANE_MACHINE_FOLDER as for every
// program (its registry persists from one run to the next), its clock on real time,
// the HAL service started by its service name, and the camera the machine
// plugged and started at its boot.

#include <filesystem>

namespace kernel {
class Machine;
}

namespace camctl {

class CameraMachine {
public:
    // Throws std::runtime_error with the reason when the machine, the
    // service or the camera cannot start.
    CameraMachine();
    ~CameraMachine();
    CameraMachine(const CameraMachine &) = delete;
    CameraMachine &operator=(const CameraMachine &) = delete;

    kernel::Machine &machine();
    const std::filesystem::path &Folder() const;
};

} // namespace camctl
