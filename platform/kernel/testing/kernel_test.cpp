#include "platform/kernel/testing/kernel_test.h"

#include <condition_variable>
#include <mutex>

namespace kernel::testing {

bool waitOnClock(Machine &machine, const std::function<bool()> &holds)
{
    // Shared with the listener: the clock may call a copy of it after the removal.
    struct Steps {
        std::mutex mutex;
        std::condition_variable moved;
        uint64_t count = 0;
    };
    auto steps = std::make_shared<Steps>();
    const size_t listener = machine.clock().addListener([steps](LONGLONG) {
        {
            const std::lock_guard lock(steps->mutex);
            ++steps->count;
        }
        steps->moved.notify_all();
    });
    const auto end = std::chrono::steady_clock::now() + testWatchdog;
    bool held = false;
    for (;;) {
        uint64_t seen;
        {
            const std::lock_guard lock(steps->mutex);
            seen = steps->count;
        }
        held = holds();
        if (held)
            break;
        std::unique_lock lock(steps->mutex);
        if (!steps->moved.wait_until(lock, end, [&] { return steps->count != seen; })) {
            lock.unlock();
            held = holds();
            break;
        }
    }
    machine.clock().removeListener(listener);
    return held;
}

KernelTest::KernelTest(SchedulerMode mode, std::filesystem::path folder)
{
    MachineOptions options;
    options.scheduler = mode;
    options.watchdog = testWatchdog;
    options.folder = std::move(folder);
    machine_ = std::make_unique<Machine>(options);
}

KernelTest::KernelTest(MachineOptions options)
{
    options.watchdog = testWatchdog;
    machine_ = std::make_unique<Machine>(std::move(options));
}

KernelTest::~KernelTest() { endMachine(); }

void KernelTest::expectPoolEmpty()
{
    machine_->scheduler().drain();
    EXPECT_EQ(machine_->pool().describeOutstanding(), "") << "pool blocks left behind";
}

void KernelTest::endMachine()
{
    if (!machine_)
        return;
    expectPoolEmpty();
    machine_.reset();
}

} // namespace kernel::testing
