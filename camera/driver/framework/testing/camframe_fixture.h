#pragma once

// The fixture of CamFrame's tests: the stream class and the USB bus with the
// simulated camera and the stub minidriver started on it, the virtual clock
// moved on by the pump whenever the machine is at rest (a test holds it to
// stop the clock).

#include <gtest/gtest.h>

#include <cstring>

#include "camera/driver/framework/records.h"
#include "camera/driver/framework/testing/stub_camera.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/services/testing/driver_rig.h"
#include "platform/streaming/capture_host.h"
#include "platform/usb/bus.h"
#include "platform/usb/simulated_camera.h"
#include "platform/usb/testing/test_device.h"

namespace camframe_tests {

using namespace camframe::testing;
using namespace std::chrono_literals;

inline std::vector<uint8_t> SourceFrame(uint32_t number, size_t bytes)
{
    std::vector<uint8_t> frame(bytes);
    for (size_t i = 0; i < bytes; ++i)
        frame[i] = static_cast<uint8_t>(number * 7 + i * 13 + (i >> 8));
    return frame;
}

class CamFrameTest : public services::testing::DriverRig {
protected:
    static constexpr uint32_t Width = 352, Height = 288, Image = Width * Height;

    CamFrameTest()
    {
        auto camera = std::make_unique<usb::SimulatedCamera>();
        camera->SetFrameSource([](uint32_t n) { return SourceFrame(n, Image); });
        camera_ = camera.get();
        Load("RvcamVd", StubDriverEntry);
        EXPECT_EQ(Add(std::move(camera)), STATUS_SUCCESS);
        EXPECT_EQ(machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::Start), STATUS_SUCCESS);
        adapter_ = host_.Bind("USB\\VID_F1C7&PID_401A");
    }
    ~CamFrameTest() override
    {
        RemoveDevice();
        pump_.Stop();
        EndRig();
    }

    std::unique_ptr<streaming::Pin> OpenCapture(NTSTATUS expected = STATUS_SUCCESS,
                                                std::vector<uint8_t> format = StubFormat())
    {
        NTSTATUS status;
        auto pin = host_.OpenPin(adapter_, 0, format, status);
        EXPECT_EQ(status, expected);
        return pin;
    }

    usb::SimulatedCamera *camera_;
    kernel::testing::ClockPump pump_{machine()};
    streaming::CaptureHost host_;
    streaming::Adapter *adapter_ = nullptr;
};

} // namespace camframe_tests
