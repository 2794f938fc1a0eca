#pragma once

// The process's machine for a test of a host over the camera's driver, set
// up as the driver installer leaves it: the camera's driver package
// installed (the driver's service entry, each camera's device record with
// its Service value, the settings key and the still folder), its
// co-installer not run, the simulated camera in the machine's hardware, and
// each camera started by its driver's service name, never linked in. The
// clock is the virtual one, moved on by the pump whenever the machine rests.

#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/testing/kernel_test.h"
#include "platform/services/testing/machine_test.h"

namespace rvcam::testing {

class InstalledCameraMachine {
public:
    // Ready when why() is empty.
    explicit InstalledCameraMachine(int cameras = 1);
    // The cameras still on the bus are removed while the clock runs, then
    // the machine ends (removing those unplugged) with nothing left in the
    // pool.
    ~InstalledCameraMachine();
    InstalledCameraMachine(const InstalledCameraMachine &) = delete;
    InstalledCameraMachine &operator=(const InstalledCameraMachine &) = delete;

    const std::string &Why() const { return why_; }
    services::ProcessMachine &processMachine() { return machine_.Booted(); }
    kernel::Machine &machine() { return machine_.Booted().machine(); }
    // The cameras' devices, in the order installed.
    const std::vector<PDEVICE_OBJECT> &Cameras() const { return cameras_; }
    // One more camera plugged and installed, as the installer's next run
    // does, under the friendly name given (none: the package's description);
    // none when it did not start.
    PDEVICE_OBJECT Install(const std::string &friendlyName = {});
    // The camera leaves the bus as an unplugged camera does: the system
    // hears of its surprise removal; the machine's end removes it.
    void UnplugCamera(PDEVICE_OBJECT camera);

private:
    services::testing::TestMachine machine_{{false, kernel::SchedulerMode::Worker}};
    std::unique_ptr<kernel::testing::ClockPump> pump_;
    std::vector<PDEVICE_OBJECT> cameras_;
    std::string why_;
};

} // namespace rvcam::testing
