#pragma once

// The fixture of every test that runs drivers on the emulation: a machine
// with a watchdog, so that a wait that never ends fails the test, and a pool
// ledger that must be empty when the test ends.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/kernel/machine.h"

namespace kernel::testing {

// A real-time limit on any single wait of a test.
constexpr std::chrono::milliseconds TestWatchdog{20000};

// Whether the predicate comes to hold, checked at each step of the machine's
// clock, for at most the watchdog in real time: for what the drivers' own
// threads do while the clock moves (a pump, or a thread that sleeps on it).
bool WaitOnClock(Machine &machine, const std::function<bool()> &holds);

// Moves the machine's clock on, a step at a time, each step once the process
// has come to rest: every other thread sleeps (a worker on its queue or in a
// driver's wait, the test on a read).
// So work takes no time on the clock and a time-out passes only while
// everything waits for it, however fast or slow the host runs; no real-time
// pace. For a machine on the workers: the manual scheduler's tasks run on
// the test's thread, and a work item that waits there for a deferred
// completion or for the clock would stop the pump with it.
class ClockPump {
public:
    explicit ClockPump(Machine &machine, std::chrono::nanoseconds step = std::chrono::milliseconds(1));
    ~ClockPump();
    ClockPump(const ClockPump &) = delete;
    ClockPump &operator=(const ClockPump &) = delete;

    // While the test holds it, the clock stands still (the test may move it
    // itself).
    [[nodiscard]] std::unique_lock<std::mutex> HoldLock() { return std::unique_lock(mutex_); }
    // Ends the pump; the clock stands still from then on.
    void Stop();

private:
    bool AtRest() const;

    Machine &machine_;
    const std::chrono::nanoseconds step_;
    std::mutex mutex_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

class KernelTest : public ::testing::Test {
protected:
    explicit KernelTest(SchedulerMode mode = SchedulerMode::Worker, std::filesystem::path folder = {});
    // The watchdog is the test's own whatever the options say.
    explicit KernelTest(MachineOptions options);
    ~KernelTest() override;

    // For a test that checks the ledger before its own end.
    void ExpectPoolEmpty();
    // Ends the machine early (the ledger is checked first).
    void EndMachine();

    Machine &machine() { return *machine_; }

    std::unique_ptr<Machine> machine_;
};

} // namespace kernel::testing
