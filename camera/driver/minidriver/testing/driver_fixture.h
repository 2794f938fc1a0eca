#pragma once

// The fixture of the minidriver's tests: an emulated machine with a
// \SystemRoot sandbox, the driver rig's USB bus with the scene camera, the
// driver installed and started above it, the clock moved on whenever the
// machine is at rest, and a capture host bound to the camera.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "camera/driver/framework/records.h"
#include "camera/driver/minidriver/camera_context.h"
#include "camera/driver/minidriver/rvcamvd.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/system_files.h"
#include "platform/registry/store.h"
#include "platform/services/testing/driver_rig.h"

namespace rvcamvd::testing {

// The test's own \SystemRoot folder.
inline std::filesystem::path SandboxRoot()
{
    return std::filesystem::temp_directory_path() / ("rvcamvd-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

inline kernel::MachineOptions SandboxOptions()
{
    kernel::MachineOptions o;
    o.systemRoot = SandboxRoot();
    std::filesystem::remove_all(o.systemRoot);
    std::filesystem::create_directories(o.systemRoot);
    return o;
}

class DriverTest : public services::testing::DriverRig {
protected:
    explicit DriverTest(usb::SimulatedCamera::Options options = {}, usb::PortOptions port = {})
        : DriverRig(SandboxOptions()), root_(SandboxRoot())
    {
        // What the installation leaves: the settings key and the still folder.
        machine().Registry().CreateKey(SettingsKey);
        std::filesystem::create_directories(machine().Files().HostPath(KernelStillFolder.data()).value());
        Load(ServiceName, DriverEntry);
        auto camera = MakeSimulatedCamera(options);
        camera_ = camera.get();
        if (port.friendlyName.empty())
            port.friendlyName = DeviceName;
        installStatus_ = Add(std::move(camera), port);
        if (NT_SUCCESS(installStatus_))
            installStatus_ = Pnp(kernel::PnpRequest::Start);
        adapter_ = host_.Bind(HardwareId);
    }
    ~DriverTest() override
    {
        RemoveDevice();
        pump_.Stop();
        EndRig();
        std::filesystem::remove_all(root_);
    }

    // The driver's context of the camera, for what only it knows.
    CameraContext *Context() const
    {
        return static_cast<CameraContext *>(
            static_cast<PVOID>(static_cast<PUCHAR>(adapter_->Extension()) + camframe::DeviceRecordSize));
    }

    std::unique_ptr<streaming::Pin> OpenCapturePin(unsigned format, NTSTATUS expected = STATUS_SUCCESS,
                                                   LONGLONG interval = 0)
    {
        NTSTATUS status;
        auto pin = host_.OpenPin(adapter_, 0, CaptureFormat(format, interval), status);
        EXPECT_EQ(status, expected);
        return pin;
    }

    std::optional<uint32_t> StoredSetting(const char *name) const
    {
        const auto v = kernel::Machine::Current().Registry().value(SettingsKey, name);
        return v ? v->AsDword() : std::nullopt;
    }
    void SetSetting(const char *name, uint32_t value)
    {
        machine().Registry().SetValue(SettingsKey, name, registry::Value::Dword(value));
    }

    NTSTATUS Custom(bool set, ULONG id, CustomCameraProperty &p)
    {
        ULONG returned = 0;
        std::span<uint8_t> bytes(reinterpret_cast<uint8_t *>(&p), sizeof p);
        return set ? host_.SetDeviceProperty(adapter_, CustomCameraSet, id, bytes, bytes, returned)
                   : host_.GetDeviceProperty(adapter_, CustomCameraSet, id, bytes, bytes, returned);
    }
    NTSTATUS CustomSet(ULONG id, LONG value, const char *name = nullptr)
    {
        CustomCameraProperty p{};
        p.Value = value;
        if (name != nullptr)
            std::strncpy(p.Name, name, sizeof p.Name - 1);
        return Custom(true, id, p);
    }

    std::filesystem::path root_;
    // The driver's start may wait on the clock.
    kernel::testing::ClockPump pump_{machine()};
    usb::SimulatedCamera *camera_ = nullptr;
    NTSTATUS installStatus_ = STATUS_UNSUCCESSFUL;
    streaming::CaptureHost host_;
    streaming::Adapter *adapter_ = nullptr;
};

} // namespace rvcamvd::testing
