#pragma once

// The fixture of every test that runs drivers on the emulation: a machine
// with a watchdog, so that a wait that never ends fails the test, and a pool
// ledger that must be empty when the test ends.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/kernel/machine.h"

namespace kernel::testing {

// A real-time limit on any single wait of a test.
constexpr std::chrono::milliseconds testWatchdog{20000};

// Whether the predicate comes to hold, checked at each step of the machine's
// clock, for at most the watchdog in real time: for what the drivers' own
// threads do while the clock moves (a pump, or a thread that sleeps on it).
bool waitOnClock(Machine &machine, const std::function<bool()> &holds);

class KernelTest : public ::testing::Test {
protected:
    explicit KernelTest(SchedulerMode mode = SchedulerMode::Worker, std::filesystem::path folder = {});
    // The watchdog is the test's own whatever the options say.
    explicit KernelTest(MachineOptions options);
    ~KernelTest() override;

    // For a test that checks the ledger before its own end.
    void expectPoolEmpty();
    // Ends the machine early (the ledger is checked first).
    void endMachine();

    Machine &machine() { return *machine_; }

    std::unique_ptr<Machine> machine_;
};

} // namespace kernel::testing
