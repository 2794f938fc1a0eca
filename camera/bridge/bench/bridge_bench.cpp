// A proc-amp set through the bridge: against the simulated camera filter
// (the requests answered in process) and through the emulated stack (the
// proxy, the I/O manager, the stream class and the minidriver).

#include <benchmark/benchmark.h>

#include "kernel/machine.h"
#include "kernel/pnp_manager.h"
#include "rvcamif.h"
#include "simulated_camera.h"
#include "test_camera.h"
#include "usb/bus.h"
#include "usb/simulated_camera.h"

namespace {

constexpr const char *cameraName = "Orvanta WebCam Halo";

void setLoop(benchmark::State &state)
{
    DS2WDM_HANDLE handle = DS2WDM_Init();
    if (DS2WDM_UseCamera2(handle, cameraName, "USB\\VID_F1C7&PID_401A", 0) != 0) {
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

void ProcAmpSetOnTheSimulatedFilter(benchmark::State &state)
{
    filters::testing::SimulatedCameras cameras;
    cameras.add(u"Orvanta WebCam Halo", filters::testing::testCameraAnswer());
    setLoop(state);
}
BENCHMARK(ProcAmpSetOnTheSimulatedFilter);

void ProcAmpSetThroughTheEmulatedStack(benchmark::State &state)
{
    kernel::Machine machine;
    {
        usb::Bus bus;
        NTSTATUS status;
        PDRIVER_OBJECT driver = machine.loadDriver("TestCam", filters::testing::testCameraDriverEntry, status);
        usb::PortOptions options;
        options.friendlyName = cameraName;
        PDEVICE_OBJECT pdo = bus.plug(std::make_unique<usb::SimulatedCamera>(), options);
        machine.pnp().addDevice(driver, pdo);
        machine.pnp().send(pdo, kernel::PnpRequest::Start);
        setLoop(state);
        machine.pnp().send(pdo, kernel::PnpRequest::Remove);
    }
}
BENCHMARK(ProcAmpSetThroughTheEmulatedStack);

} // namespace
