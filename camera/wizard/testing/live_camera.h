#pragma once

// The fixture of the tests over the camera's own driver: the camera
// installed from its driver package on the process's machine and its driver
// started by its service name (so the wizard's search finds the names its
// installation left), a capture host bound to it, and the camera unplugged
// and plugged back as a user does.

#include <QCoreApplication>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "camera/contracts/camera_driver.h"
#include "camera/driver/minidriver/testing/installed_camera_machine.h"
#include "platform/kernel/machine.h"
#include "platform/registry/store.h"
#include "platform/registry/value.h"
#include "platform/streaming/capture_host.h"

namespace wizard::testing {

class LiveCameraTest : public ::testing::Test {
protected:
    LiveCameraTest()
    {
        EXPECT_EQ(installed_.Why(), "");
        plugged_ = installed_.Cameras().empty() ? nullptr : installed_.Cameras().front();
        adapter_ = host_.Bind(rvcamvd::HardwareId);
    }

    kernel::Machine &machine() { return installed_.machine(); }

    std::optional<uint32_t> StoredSetting(const char *name)
    {
        const auto v = machine().Registry().value(rvcamvd::SettingsKey, name);
        return v ? v->AsDword() : std::nullopt;
    }

    // A value of the driver's custom property set, as a client sets it.
    NTSTATUS CustomSet(ULONG id, LONG value)
    {
        rvcamvd::CustomCameraProperty p{};
        p.Value = value;
        ULONG returned = 0;
        std::span<uint8_t> bytes(reinterpret_cast<uint8_t *>(&p), sizeof p);
        return host_.SetDeviceProperty(adapter_, rvcamvd::CustomCameraSet, id, bytes, bytes, returned);
    }

    // The format the driver opens for its capture pin's first RGB24 range.
    std::vector<uint8_t> Rgb24Format()
    {
        const auto ranges = streaming::Rgb24Ranges(*adapter_, 0);
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        return ranges.empty() ? std::vector<uint8_t>() : host_.Intersect(adapter_, 0, ranges.front(), status);
    }

    // The camera leaves the bus: the system hears of its surprise removal.
    void Unplug() { installed_.UnplugCamera(plugged_); }

    // A camera plugged in again: a new device of the bus, installed and
    // started by the driver already loaded.
    bool Replug()
    {
        PDEVICE_OBJECT again = installed_.Install();
        if (again != nullptr)
            plugged_ = again;
        return again != nullptr;
    }

    // Runs the window thread's events at each step of the machine's clock
    // until done says so; false when it did not within the watchdog. The
    // thread waits for the clock in between, so that the machine comes to
    // rest and the pump moves the clock on.
    bool RunUntil(const std::function<bool()> &done)
    {
        return kernel::testing::WaitOnClock(machine(), [&] {
            QCoreApplication::processEvents();
            return done();
        });
    }

    rvcam::testing::InstalledCameraMachine installed_;
    streaming::CaptureHost host_;
    streaming::Adapter *adapter_ = nullptr;
    PDEVICE_OBJECT plugged_ = nullptr;
};

} // namespace wizard::testing
