#pragma once

#include <string>
#include <vector>

#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"

namespace wizard::testing {

// Imaging devices installed on a test's machine as setup leaves them, with
// the camera names in their driver keys; a plugged one is started and its
// capture interface enabled.
class InstalledCameras {
public:
    explicit InstalledCameras(kernel::Machine &machine) : machine_(machine) {}

    void Install(const std::string &instance, std::vector<std::string> hardwareIds, const char *product,
                 const char *friendly, bool plugged);

private:
    kernel::Machine &machine_;
    kernel::testing::ScriptedDriver bus_{"testbus"};
    kernel::testing::ScriptedDriver function_{"RvcamVd"};
};

} // namespace wizard::testing
