// A 0-255 Brightness sweep through the Device Settings page, the bridge
// library loaded by name and the emulated stack down to the camera's
// minidriver (our test camera's, and RvcamVd on its simulated camera),
// against the same sets made on the bridge directly: what the page adds to
// each step.

#include <benchmark/benchmark.h>

#include <optional>

#include "camera/driver/minidriver/testing/installed_camera_machine.h"
#include "camera/pages/device_settings_page.h"
#include "platform/filters/faults.h"
#include "platform/filters/testing/test_camera.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/usb/bus.h"
#include "platform/usb/simulated_camera.h"
#include "platform/win32/modules.h"

namespace {

constexpr const char *CameraName = "Orvanta WebCam Halo";
constexpr int BrightnessSlider = 1151;

enum class Driver { TestCamera, Rvcamvd };

// Our test camera's minidriver on a machine of its own.
class TestCameraMachine {
public:
    TestCameraMachine()
    {
        usb::PortOptions options;
        options.friendlyName = CameraName;
        NTSTATUS status;
        PDRIVER_OBJECT test = machine_.LoadDriver("TestCam", filters::testing::TestCameraDriverEntry, status);
        pdo_ = bus_.PlugIn(std::make_unique<usb::SimulatedCamera>(), options);
        machine_.Pnp().AddDevice(test, pdo_);
        machine_.Pnp().SendRequest(pdo_, kernel::PnpRequest::Start);
    }
    ~TestCameraMachine() { machine_.Pnp().SendRequest(pdo_, kernel::PnpRequest::Remove); }

private:
    kernel::Machine machine_;
    usb::Bus bus_;
    PDEVICE_OBJECT pdo_ = nullptr;
};

// A started camera on the emulated machine and a bridge bound to it: our
// test camera's, or the camera installed as setup leaves it with RvcamVd
// started by its service name.
class Stack {
public:
    explicit Stack(Driver driver)
    {
        win32::Modules::AddSearchFolder(RVCAMIF_FOLDER);
        // The platform's capture classes register when their library loads;
        // the bridge names none of its symbols, so the host loads it.
        filters::faults();
        if (driver == Driver::Rvcamvd) {
            installed_.emplace();
            if (!installed_->Why().empty())
                return;
        } else {
            test_.emplace();
        }
        bridge = pages::LoadBridge(pages::BridgeModuleName);
        if (bridge) {
            handle = bridge->Init();
            bound = bridge->UseCamera2(handle, CameraName, "USB\\VID_F1C7&PID_401A", 0) == 0;
        }
    }
    ~Stack()
    {
        if (bridge)
            bridge->Reset(handle);
        bridge.reset();
    }

    std::unique_ptr<pages::Bridge> bridge;
    pages::BridgeHandle handle = nullptr;
    bool bound = false;

private:
    std::optional<TestCameraMachine> test_;
    std::optional<rvcam::testing::InstalledCameraMachine> installed_;
};

void BM_SweepThroughThePageBridgeAndDriver(benchmark::State &state)
{
    Stack stack(Driver(state.range(0)));
    if (!stack.bound) {
        state.SkipWithError("no camera bound");
        return;
    }
    pages::DeviceSettingsPage page(*stack.bridge, stack.handle, QString());
    page.Send({dialogs::MessageKind::InitDialog});
    // The whole sweep, also where the page could not read the camera's range.
    page.SetRange(BrightnessSlider, 0, 255);
    // The slider's notifications as the page receives them, whatever mode
    // the camera reports (a page may show the slider disabled).
    for (auto _ : state)
        for (int value = 0; value <= 255; ++value) {
            page.SetPosition(BrightnessSlider, value);
            page.Send({dialogs::MessageKind::HScroll, BrightnessSlider, dialogs::SB_THUMBTRACK});
        }
    int32_t value = 0, mode = 0;
    if (stack.bridge->GetVideoProcAmp(stack.handle, 0, value, mode) != 0 || value != 255)
        state.SkipWithError("the sweep did not reach the camera");
    state.SetItemsProcessed(state.iterations() * 256);
}
// Argument 0: our test camera's minidriver; 1: RvcamVd.
BENCHMARK(BM_SweepThroughThePageBridgeAndDriver)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareBridgeSets(benchmark::State &state)
{
    Stack stack(Driver(state.range(0)));
    if (!stack.bound) {
        state.SkipWithError("no camera bound");
        return;
    }
    for (auto _ : state)
        for (int value = 0; value <= 255; ++value)
            benchmark::DoNotOptimize(stack.bridge->SetVideoProcAmp(stack.handle, 0, value, pages::ModeManual));
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_BareBridgeSets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
