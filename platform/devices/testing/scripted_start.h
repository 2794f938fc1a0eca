#pragma once

// The Plug and Play start of installed devices for installation tests: each
// start plugs a physical device with the instance path, puts a function
// driver's device on it and enables the interfaces of the given classes, as
// a started driver does; unplug takes the device away again.

#include <map>
#include <string>
#include <vector>

#include "platform/devices/simulated_install.h"
#include "platform/kernel/testing/scripted_driver.h"

namespace devices::testing {

class ScriptedStart {
public:
    explicit ScriptedStart(std::vector<GUID> interfaces, std::string functionService = "RvcamVd");

    StartOutcome Start(const std::string &instancePath);
    void Unplug(const std::string &instancePath);
    InstallHooks Hooks();

private:
    std::vector<GUID> interfaces_;
    kernel::testing::ScriptedDriver bus_{"testbus"};
    kernel::testing::ScriptedDriver function_;
    std::map<std::string, PDEVICE_OBJECT> plugged_;
};

} // namespace devices::testing
