#include "machine_test.h"

#include <unistd.h>

#include <stdexcept>

namespace services::testing {

MachineTest::MachineTest(BootSettings settings) : settings_(settings)
{
    char name[] = "/tmp/calvane-machine-XXXXXX";
    folder_ = ::mkdtemp(name) != nullptr ? std::filesystem::path(name) : std::filesystem::path();
}

MachineTest::~MachineTest()
{
    EXPECT_EQ(ProcessMachine::End(), "") << "pool blocks the drivers left";
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

ProcessMachine &MachineTest::boot()
{
    if (ProcessMachine *running = ProcessMachine::Running())
        return *running;
    std::string why;
    ProcessMachine *booted = ProcessMachine::Boot(folder_, settings_, why);
    if (booted == nullptr)
        throw std::runtime_error("the machine did not boot: " + why);
    return *booted;
}

ProcessMachine &MachineTest::reboot()
{
    EXPECT_EQ(ProcessMachine::End(), "") << "pool blocks the drivers left";
    return boot();
}

} // namespace services::testing
