#pragma once

// The process's machine for tests: a machine folder of the test's own
// (removed after it), the machine booted on it from the start (so that
// nothing boots the process's default folder instead) on the virtual clock
// and the manual scheduler unless the test asks otherwise, and at the end
// the machine ended with nothing left in the pool. TestMachine is that for
// any fixture; MachineTest is a fixture of its own around one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/services/process_machine.h"

namespace services::testing {

class TestMachine {
public:
    explicit TestMachine(BootSettings settings = {false, kernel::SchedulerMode::Manual});
    ~TestMachine();
    TestMachine(const TestMachine &) = delete;
    TestMachine &operator=(const TestMachine &) = delete;

    const std::filesystem::path &Folder() const { return folder_; }
    // The running machine, booted again when the test ended it.
    ProcessMachine &Booted();
    // Ends the machine, checks the pool, and boots it again from the same
    // folder, as the next start of the system does.
    ProcessMachine &Reboot();
    // A kernel driver service entry as an installation leaves it
    // ("System32\DRIVERS\<image>.sys").
    void InstallDriverService(const std::string &name, const std::string &image);

private:
    BootSettings settings_;
    std::filesystem::path folder_;
};

class MachineTest : public ::testing::Test {
protected:
    explicit MachineTest(BootSettings settings = {false, kernel::SchedulerMode::Manual})
        : testMachine_(settings), folder_(testMachine_.Folder())
    {
    }

    ProcessMachine &Booted() { return testMachine_.Booted(); }
    ProcessMachine &processMachine() { return Booted(); }
    kernel::Machine &machine() { return Booted().machine(); }
    ProcessMachine &Reboot() { return testMachine_.Reboot(); }
    void InstallDriverService(const std::string &name, const std::string &image)
    {
        testMachine_.InstallDriverService(name, image);
    }

    TestMachine testMachine_;
    const std::filesystem::path folder_;
};

} // namespace services::testing
