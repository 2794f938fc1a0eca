// A 0-255 Brightness sweep through the Device Settings page against the same
// sets made on the bridge directly: what the page adds to each step.

#include "camera/pages/device_settings_page.h"
#include "camera/pages/testing/fake_bridge.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int BrightnessSlider = 1151;

void BM_SweepThroughThePage(benchmark::State &state)
{
    pages::testing::FakeBridge camera;
    pages::DeviceSettingsPage page(camera, camera.Init(), QString());
    page.Send({dialogs::MessageKind::InitDialog});
    for (auto _ : state) {
        for (int value = 0; value <= 255; ++value)
            dialogs::Scroll(page, BrightnessSlider, value, dialogs::SB_THUMBTRACK);
        camera.calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_SweepThroughThePage);

void BM_BareBridgeSets(benchmark::State &state)
{
    pages::testing::FakeBridge camera;
    const pages::BridgeHandle handle = camera.Init();
    for (auto _ : state) {
        for (int value = 0; value <= 255; ++value)
            benchmark::DoNotOptimize(camera.SetVideoProcAmp(handle, 0, value, pages::ModeManual));
        camera.calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_BareBridgeSets);

} // namespace
