#pragma once

// The machine the wizard's program runs on, in its own process: the disk
// the driver installer left in the folder CALVANE_MACHINE_FOLDER names
// (default "machine" beside the program), with the camera's driver started
// on a simulated camera for each camera installed there, in the order the
// installation numbered them, as the system starts them when it boots.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kernel/objects.h"

namespace kernel {
class Machine;
}
namespace usb {
class Bus;
}

namespace wizard {

class ProgramMachine {
public:
    explicit ProgramMachine(const std::filesystem::path &folder);
    // The cameras removed and the driver unloaded before the bus and the
    // machine go.
    ~ProgramMachine();
    ProgramMachine(const ProgramMachine &) = delete;
    ProgramMachine &operator=(const ProgramMachine &) = delete;

    // The folder the environment names, else the one beside the program.
    static std::filesystem::path Folder();
    // A line for each installed camera whose driver did not start.
    const std::vector<std::string> &Problems() const { return problems_; }

private:
    std::unique_ptr<kernel::Machine> machine_;
    std::unique_ptr<usb::Bus> bus_;
    PDRIVER_OBJECT driver_ = nullptr;
    std::vector<PDEVICE_OBJECT> cameras_;
    std::vector<std::string> problems_;
};

} // namespace wizard
