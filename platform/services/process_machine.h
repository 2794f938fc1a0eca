#pragma once

// The process's one emulated machine. It lives here, beside the service
// manager, because booting is the service manager's work: a machine comes up
// from what setup left in its folder (the registry store, the \SystemRoot
// files, the services and the installed devices) and its drivers start by
// their service names. The kernel layer stays the kernel's side only, and
// every user-mode component that needs the emulation (the capture layer's
// emulated camera, the reader access library's usb backend, the camera
// libraries, the wizard, the tools) asks this one place instead of booting
// a machine of its own.
//
// The machine folder: the folder CALVANE_MACHINE_FOLDER names, else the
// machine whose WINDOWS\SYSTEM32 holds the program (as the co-installer
// starts programs), else "machine" beside the program. In it:
//   registry/   the registry's store
//   WINDOWS/    \SystemRoot (drive C: is "C" beside it)
//   hardware    the simulated devices plugged into the USB bus at boot, one
//               "<hardware id>=<model>" a line, in the order the
//               installation numbered them; <model> names the library
//               (lib<model>.so) whose CreateSimulatedDevice makes the device
//               (camera/contracts/simulated_model.h)
// At boot each plugged device whose instance key names a service is added to
// that service's driver and started, as the system does at its start.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/objects.h"
#include "platform/kernel/scheduler.h"

#pragma GCC visibility push(default)

namespace kernel {
class Machine;
}
namespace usb {
class Bus;
class Device;
} // namespace usb

namespace services {

struct BootSettings {
    // Programs follow real time; tests drive the virtual clock themselves.
    bool realTimeClock = true;
    kernel::SchedulerMode scheduler = kernel::SchedulerMode::Worker;
};

// A device the machine plugged at boot.
struct BootDevice {
    std::string hardwareId;
    std::string instancePath;
    PDEVICE_OBJECT physicalDevice = nullptr;
    // The driver's start (STATUS_SUCCESS), or why it did not start.
    NTSTATUS status = STATUS_SUCCESS;
};

// The folder the drivers, the device models and the driver packages are
// installed in: the program folder, where this library lies.
std::filesystem::path InstalledFolder();

std::filesystem::path MachineFolder(const std::filesystem::path &programFolder, const char *named);
std::filesystem::path MachineFolder();

// The "<hardware id>=<model>" lines of a hardware description; a line
// without '=', with an empty part or with a model that is not a plain name
// (letters, digits, '_' and '-') is skipped.
struct HardwareLine {
    std::string hardwareId;
    std::string model;
};
std::vector<HardwareLine> ParseHardware(const std::string &text);

class ProcessMachine {
public:
    // The running machine, else one booted now from the process's machine
    // folder on real time; none, with why, when it cannot boot.
    static ProcessMachine *Get(std::string &why);
    // Get for a component that uses the machine for a while and then lets it
    // go: a machine booted by Get ends when its last holder lets it go
    // (Release), so that a program with nothing emulated left holds no
    // machine; one booted by Boot stays until End.
    static ProcessMachine *Hold(std::string &why);
    static void Release();
    // The running machine, or none; boots nothing.
    static ProcessMachine *Running();
    // Whether the machine (the running one, else the one the process's
    // folder describes) has hardware installed; boots nothing.
    static bool HasHardware();
    // Boots the machine from that folder (a test's, or a tool's own; none: a
    // machine without a disk, for a test rig); fails when another runs.
    static ProcessMachine *Boot(const std::filesystem::path &folder, const BootSettings &settings, std::string &why);
    // Removes the devices, stops the drivers and ends the machine, for a
    // program's orderly end and between tests. A machine never ended is left
    // to the process's end, so no static destruction runs into it. What the
    // drivers left in the pool once everything stopped (empty: nothing).
    static std::string End();

    ~ProcessMachine();
    ProcessMachine(const ProcessMachine &) = delete;
    ProcessMachine &operator=(const ProcessMachine &) = delete;

    kernel::Machine &machine() { return *machine_; }
    usb::Bus &bus() { return *bus_; }
    const std::filesystem::path &Folder() const { return folder_; }
    const std::vector<BootDevice> &Devices() const { return devices_; }
    // Counts the machines booted in this process, so that what a component
    // keeps of a machine ended can be told from the running one.
    uint64_t Generation() const { return generation_; }

    // The driver of the kernel service of that name, started from its
    // service entry at the first call; none, with the status, when the
    // service is not installed or its driver does not load.
    PDRIVER_OBJECT Driver(const std::string &service, NTSTATUS &status);
    // A device of the described hardware plugged now, with the friendly name
    // given (none: the one its installation left in its instance key); not
    // started. Without its model: a device without physical device object.
    BootDevice Plug(const HardwareLine &line, const std::string &friendlyName = {});
    // The device's driver started: the service its instance key names.
    NTSTATUS Start(PDEVICE_OBJECT physicalDevice);
    // The line added to the folder's hardware, for the boots to come.
    void Describe(const HardwareLine &line);
    // A device plugged after boot (a reader a port brings): added to the
    // service's driver and started.
    NTSTATUS Attach(PDEVICE_OBJECT physicalDevice, const std::string &service);
    // The device leaves the bus, is surprise-removed and removed, and its
    // port goes.
    void Detach(PDEVICE_OBJECT physicalDevice);

private:
    ProcessMachine() = default;
    static ProcessMachine *Start(const std::filesystem::path &folder, const BootSettings &settings, bool lazy,
                                 std::string &why);
    bool StartUp(const std::filesystem::path &folder, const BootSettings &settings, std::string &why);
    void PlugDescribedDevices();
    std::string Stop();

    std::filesystem::path folder_;
    std::unique_ptr<kernel::Machine> machine_;
    std::unique_ptr<usb::Bus> bus_;
    std::vector<BootDevice> devices_;
    std::vector<PDEVICE_OBJECT> attached_;
    std::vector<void *> models_;
    uint64_t generation_ = 0;
    int plugged_ = 0;
    bool lazy_ = false;
    int holders_ = 0;
};

} // namespace services

#pragma GCC visibility pop
