// A 0-255 Brightness sweep through the Device Settings page, the bridge
// library loaded by name and the emulated stack down to the camera's
// minidriver, against the same sets made on the bridge directly: what the
// page adds to each step.

#include <benchmark/benchmark.h>

#include "device_settings_page.h"
#include "filters/faults.h"
#include "kernel/machine.h"
#include "kernel/pnp_manager.h"
#include "test_camera.h"
#include "usb/bus.h"
#include "usb/simulated_camera.h"
#include "win32/modules.h"

namespace {

constexpr const char *CameraName = "Orvanta WebCam Halo";
constexpr int BrightnessSlider = 1151;

// A started camera on the emulated machine and a bridge bound to it.
class Stack {
public:
    Stack()
    {
        win32::Modules::addSearchFolder(RVCAMIF_FOLDER);
        // The platform's capture classes register when their library loads;
        // the bridge names none of its symbols, so the host loads it.
        filters::faults();
        NTSTATUS status;
        PDRIVER_OBJECT driver = machine_.loadDriver("TestCam", filters::testing::testCameraDriverEntry, status);
        usb::PortOptions options;
        options.friendlyName = CameraName;
        pdo_ = bus_.plug(std::make_unique<usb::SimulatedCamera>(), options);
        machine_.pnp().addDevice(driver, pdo_);
        machine_.pnp().send(pdo_, kernel::PnpRequest::Start);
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
        machine_.pnp().send(pdo_, kernel::PnpRequest::Remove);
    }

    std::unique_ptr<pages::Bridge> bridge;
    pages::BridgeHandle handle = nullptr;
    bool bound = false;

private:
    kernel::Machine machine_;
    usb::Bus bus_;
    PDEVICE_OBJECT pdo_ = nullptr;
};

void BM_SweepThroughThePageBridgeAndDriver(benchmark::State &state)
{
    Stack stack;
    if (!stack.bound) {
        state.SkipWithError("no camera bound");
        return;
    }
    pages::DeviceSettingsPage page(*stack.bridge, stack.handle, QString());
    page.Send({dialogs::MessageKind::InitDialog});
    for (auto _ : state)
        for (int value = 0; value <= 255; ++value)
            dialogs::Scroll(page, BrightnessSlider, value, dialogs::SB_THUMBTRACK);
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_SweepThroughThePageBridgeAndDriver)->Unit(benchmark::kMillisecond);

void BM_BareBridgeSets(benchmark::State &state)
{
    Stack stack;
    if (!stack.bound) {
        state.SkipWithError("no camera bound");
        return;
    }
    for (auto _ : state)
        for (int value = 0; value <= 255; ++value)
            benchmark::DoNotOptimize(stack.bridge->SetVideoProcAmp(stack.handle, 0, value, pages::ModeManual));
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_BareBridgeSets)->Unit(benchmark::kMillisecond);

} // namespace
