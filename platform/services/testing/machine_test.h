#pragma once

// The fixture of tests over the process's machine: a machine folder of the
// test's own (removed after it), the machine booted on it from the start
// (so that nothing boots the process's default folder instead) on the
// virtual clock and the manual scheduler unless the test asks otherwise, and
// at the end the machine ended with nothing left in the pool.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "services/process_machine.h"

namespace services::testing {

class MachineTest : public ::testing::Test {
protected:
    explicit MachineTest(BootSettings settings = {false, kernel::SchedulerMode::Manual});
    ~MachineTest() override;

    // The running machine, booted again when the test ended it.
    ProcessMachine &boot();
    ProcessMachine &processMachine() { return boot(); }
    kernel::Machine &machine() { return boot().machine(); }
    // Ends the machine, checks the pool, and boots it again from the same
    // folder, as the next start of the system does.
    ProcessMachine &reboot();
    // A kernel driver service entry as an installation leaves it
    // ("System32\DRIVERS\<image>.sys").
    void installDriverService(const std::string &name, const std::string &image);

    std::filesystem::path folder_;

private:
    BootSettings settings_;
};

} // namespace services::testing
