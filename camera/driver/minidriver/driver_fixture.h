/*
 * Gives each test a freshly installed driver whose virtual time moves by itself. The constructor
 * starts the clock thread, installs the driver over the simulated camera and binds the capture
 * host. Tests then open pins and reach settings and custom properties through the helpers. The
 * destructor removes the device while time still moves, and only then stops the clock and ends the
 * machine.
 */
#pragma once

// The fixture of the minidriver's tests: an emulated machine with a
// \SystemRoot sandbox, the USB bus with the scene camera, the driver
// installed and started, a clock that runs while the test waits, and a
// capture host bound to the camera.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "camera/driver/framework/records.h"
#include "camera/driver/minidriver/camera_context.h"
#include "camera/driver/minidriver/rvcamvd.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/system_files.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/registry/store.h"

namespace rvcamvd::testing {

// The test's own \SystemRoot folder.
inline std::filesystem::path SandboxRoot()
{
    // The process id keeps parallel runs apart and the test name keeps tests apart. It needs a
    // running test, because current_test_info() is null outside one.
    return std::filesystem::temp_directory_path() / ("rvcamvd-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

inline kernel::MachineOptions SandboxOptions()
{
    kernel::MachineOptions o;
    o.systemRoot = SandboxRoot();
    // Leftovers under the same name go first, so the machine starts on an empty folder.
    std::filesystem::remove_all(o.systemRoot);
    std::filesystem::create_directories(o.systemRoot);
    return o;
}

class DriverTest : public kernel::testing::KernelTest {
protected:
    explicit DriverTest(usb::SimulatedCamera::Options options = {}, usb::PortOptions port = {})
        : KernelTest(SandboxOptions()), root_(SandboxRoot())
    {
        // Runs before Install, so that waits on the virtual clock can end. Each pass adds 1 ms and
        // sleeps at least 20 microseconds, so virtual time runs at most about 50 times as fast as
        // real time.
        pump_ = std::thread([this] {
            while (!stop_) {
                if (running_) {
                    const std::lock_guard hold(clock_);
                    machine().clock().advance(std::chrono::milliseconds(1));
                }
                // Real-time pace: the driver's workers wait on the clock.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
        auto camera = MakeSimulatedCamera(options);
        // Taken before the move: the installation receives the ownership, and this pointer only
        // observes.
        camera_ = camera.get();
        installStatus_ = Install(machine(), *bus_, std::move(camera), installed_, port);
        adapter_ = host_.bind(kHardwareId);
    }
    ~DriverTest() override
    {
        if (!removed_)
            machine().pnp().send(installed_.physicalDevice, kernel::PnpRequest::Remove);
        stop_ = true;
        // The thread uses the machine's clock, so it must have ended before endMachine().
        pump_.join();
        bus_.reset();
        endMachine();
        std::filesystem::remove_all(root_);
    }

    // The driver's context of the camera, for what only it knows.
    CameraContext *context() const
    {
        // The extension starts with the framework's device record, and the driver's context
        // follows it.
        return static_cast<CameraContext *>(
            static_cast<PVOID>(static_cast<PUCHAR>(adapter_->extension()) + camframe::deviceRecordSize));
    }

    std::unique_ptr<streaming::Pin> open(unsigned format, NTSTATUS expected = STATUS_SUCCESS, LONGLONG interval = 0)
    {
        NTSTATUS status;
        // The status check does not stop the test, so callers check the pin themselves. An
        // interval of 0 keeps the format's own.
        auto pin = host_.openPin(adapter_, 0, CaptureFormat(format, interval), status);
        EXPECT_EQ(status, expected);
        return pin;
    }

    std::optional<uint32_t> setting(const char *name) const
    {
        const auto v = kernel::Machine::current().registry().value(kSettingsKey, name);
        return v ? v->asDword() : std::nullopt;
    }
    void setSetting(const char *name, uint32_t value)
    {
        machine().registry().setValue(kSettingsKey, name, registry::Value::dword(value));
    }

    NTSTATUS custom(bool set, ULONG id, CustomCameraProperty &p)
    {
        ULONG returned = 0;
        std::span<uint8_t> bytes(reinterpret_cast<uint8_t *>(&p), sizeof p);
        // The same bytes serve as request and result, so a get leaves its answer in p.
        return set ? host_.setDeviceProperty(adapter_, kCustomCameraSet, id, bytes, bytes, returned)
                   : host_.getDeviceProperty(adapter_, kCustomCameraSet, id, bytes, bytes, returned);
    }
    NTSTATUS customSet(ULONG id, LONG value, const char *name = nullptr)
    {
        CustomCameraProperty p{};
        p.Value = value;
        // One byte less than the field: the zeroed last byte still ends a name that is cut.
        if (name != nullptr)
            std::strncpy(p.Name, name, sizeof p.Name - 1);
        return custom(true, id, p);
    }

    std::filesystem::path root_;
    std::unique_ptr<usb::Bus> bus_ = std::make_unique<usb::Bus>();
    usb::SimulatedCamera *camera_ = nullptr;
    Installation installed_;
    NTSTATUS installStatus_ = STATUS_UNSUCCESSFUL;
    std::atomic<bool> stop_{false};
    // Cleared, the virtual clock stands still; held, it pauses.
    std::atomic<bool> running_{true};
    std::mutex clock_;
    std::thread pump_;
    streaming::CaptureHost host_;
    streaming::Adapter *adapter_ = nullptr;
    // A test that removes the device itself sets this, so the destructor sends no second removal.
    bool removed_ = false;
};

} // namespace rvcamvd::testing
