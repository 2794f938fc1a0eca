// A proc-amp set through the bridge to the camera's driver: through the
// emulated stack (the proxy, the I/O manager, the stream class's control
// front, the driver's property handler) against the simulated camera filter
// answered by the same driver's table and handler in process.

#include <benchmark/benchmark.h>

#include "camera/contracts/camera_driver.h"
#include "camera/contracts/rvcamif.h"
#include "camera/driver/minidriver/testing/installed_camera_machine.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/streaming/capture_host.h"

namespace {

void SetLoop(benchmark::State &state)
{
    DS2WDM_HANDLE handle = DS2WDM_Init();
    if (DS2WDM_UseCamera2(handle, rvcamvd::DeviceName, rvcamvd::HardwareId, 0) != 0) {
        state.SkipWithError("no camera bound");
        DS2WDM_Reset(handle);
        return;
    }
    LONG value = 0;
    for (auto _ : state) {
        if (DS2WDM_SetVideoProcAmp(handle, 0, value, 2) != 0)
            state.SkipWithError("set failed");
        value = (value + 1) & 0xFF;
    }
    DS2WDM_Reset(handle);
}

// The machine with the camera installed and its driver started by the
// service name, its clock moved on by the pump while the benchmark runs.
struct Camera {
    rvcam::testing::InstalledCameraMachine installed;
    bool Started() const { return installed.Why().empty(); }
};

void ProcAmpSetThroughTheEmulatedStack(benchmark::State &state)
{
    Camera camera;
    if (!camera.Started()) {
        state.SkipWithError("the driver did not start");
        return;
    }
    SetLoop(state);
}
BENCHMARK(ProcAmpSetThroughTheEmulatedStack);

void ProcAmpSetOnTheSimulatedFilter(benchmark::State &state)
{
    Camera camera;
    if (!camera.Started()) {
        state.SkipWithError("the driver did not start");
        return;
    }
    filters::testing::SimulatedCameras cameras;
    cameras.Add(u"Orvanta WebCam Halo", filters::testing::MinidriverAnswer(streaming::Adapter::All().back()));
    SetLoop(state);
}
BENCHMARK(ProcAmpSetOnTheSimulatedFilter);

} // namespace
