#pragma once

// The camera's machine for a host program, in process: the process's
// machine booted on a top folder the host made for it (fresh_folder.h), its clock on
// real time, and the camera set up there as setup sets it up: the driver
// installer with its plug-in and the driver package beside the program,
// which plugs the simulated camera, installs it with the co-installer and
// starts its driver by its service name, so that the bridge and the device
// lists find it by its description.

#include <filesystem>
#include <string>

namespace kernel {
class Machine;
}

namespace camera_outside {

class CameraMachine {
public:
    // Ready() tells whether the camera started, Why() why not. The top
    // folder must be a full path; nothing in it is removed.
    explicit CameraMachine(const std::filesystem::path &top);
    ~CameraMachine();
    CameraMachine(const CameraMachine &) = delete;
    CameraMachine &operator=(const CameraMachine &) = delete;

    bool Ready() const { return why_.empty(); }
    const std::string &Why() const { return why_; }
    kernel::Machine &machine();

private:
    std::string why_;
};

} // namespace camera_outside
