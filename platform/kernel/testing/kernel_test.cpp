#include "kernel_test.h"

namespace kernel::testing {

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
