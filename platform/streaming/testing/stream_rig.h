#pragma once

// The fixture of the stream class's tests: a machine on the manual
// scheduler and the virtual clock, a physical device of a scripted bus, the
// test minidriver (test_minidriver.h) added above it when the test starts
// the device, and a capture host. At the end the device is removed (unless
// the test removed it), the minidriver unloaded and the bus's device gone
// before the machine ends with nothing left in the pool.

#include <chrono>
#include <memory>
#include <vector>

#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/streaming/capture_host.h"
#include "platform/streaming/testing/test_minidriver.h"

namespace streaming::testing {

class StreamRig : public kernel::testing::KernelTest {
protected:
    static constexpr const char *HardwareId = "USB\\VID_1D6B&PID_0C01";
    static constexpr const char *InstancePath = "USB\\VID_1D6B&PID_0C01\\5&2A1F&0&1";

    StreamRig();
    ~StreamRig() override;

    // Loads the minidriver (with the script as it stands), adds the device
    // and starts it; the start's status. On success adapter_ is the bound
    // adapter.
    NTSTATUS StartDevice();
    // A removal sent here is the test's: the end sends none. The adapter
    // goes with it.
    NTSTATUS Pnp(kernel::PnpRequest request);
    // Moves the clock on in steps of a millisecond and runs what falls due
    // at each step, as the machine's processors would.
    void Pass(std::chrono::nanoseconds span);
    // The capture pin opened in the minidriver's format for its range and
    // set running; fails the test when it does not open.
    std::unique_ptr<Pin> OpenRunning();
    // The commands the minidriver saw from the nth on.
    static std::vector<SRB_COMMAND> CommandsFrom(size_t first);

    kernel::testing::ScriptedDriver bus_{"StreamTestBus"};
    // The bus device's answer to the start; it answers everything else with
    // success.
    NTSTATUS busStart_ = STATUS_SUCCESS;
    PDEVICE_OBJECT pdo_ = nullptr;
    PDRIVER_OBJECT driver_ = nullptr;
    CaptureHost host_;
    Adapter *adapter_ = nullptr;
    bool added_ = false;
    bool removed_ = false;
};

} // namespace streaming::testing
