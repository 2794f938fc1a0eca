// A proc-amp set through the bridge to the camera's driver: through the
// emulated stack (the proxy, the I/O manager, the stream class's control
// front, the driver's property handler) against the simulated camera filter
// answered by the same driver's table and handler in process.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "camera/bridge/rvcamif.h"
#include "camera/driver/minidriver/rvcamvd.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/usb/bus.h"

namespace {

void setLoop(benchmark::State &state)
{
    DS2WDM_HANDLE handle = DS2WDM_Init();
    if (DS2WDM_UseCamera2(handle, rvcamvd::kDeviceName, rvcamvd::kHardwareId, 0) != 0) {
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

// The machine with the driver started on a simulated camera, its clock
// running while the benchmark does.
struct Camera {
    Camera()
    {
        pump = std::thread([this] {
            while (!stop) {
                machine.clock().advance(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        started = rvcamvd::Install(machine, bus, rvcamvd::MakeSimulatedCamera(), installed) == STATUS_SUCCESS;
    }
    ~Camera()
    {
        machine.pnp().send(installed.physicalDevice, kernel::PnpRequest::Remove);
        stop = true;
        pump.join();
    }

    kernel::Machine machine;
    usb::Bus bus;
    rvcamvd::Installation installed;
    std::atomic<bool> stop{false};
    std::thread pump;
    bool started = false;
};

void ProcAmpSetThroughTheEmulatedStack(benchmark::State &state)
{
    Camera camera;
    if (!camera.started) {
        state.SkipWithError("the driver did not start");
        return;
    }
    setLoop(state);
}
BENCHMARK(ProcAmpSetThroughTheEmulatedStack);

void ProcAmpSetOnTheSimulatedFilter(benchmark::State &state)
{
    Camera camera;
    if (!camera.started) {
        state.SkipWithError("the driver did not start");
        return;
    }
    filters::testing::SimulatedCameras cameras;
    cameras.add(u"Orvanta WebCam Halo", filters::testing::minidriverAnswer(streaming::Adapter::all().back()));
    setLoop(state);
}
BENCHMARK(ProcAmpSetOnTheSimulatedFilter);

} // namespace
