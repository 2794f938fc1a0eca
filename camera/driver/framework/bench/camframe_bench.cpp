// Raw 352 x 288 frames from the simulated camera through the bus, CamFrame
// and the stream class to a capture client, the clock run as fast as the
// machine's deferred calls keep up with it: frames a second of wall time
// against the camera's 30, and the cost of a packet against a bare copy of
// its bytes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <thread>

#include "camera/driver/framework/testing/stub_camera.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/scheduler.h"
#include "platform/streaming/capture_host.h"
#include "platform/usb/bus.h"
#include "platform/usb/simulated_camera.h"

namespace {

using namespace camframe::testing;
constexpr uint32_t Image = 352 * 288;
constexpr size_t PacketBytes = 1022; // setting 13 less the sequence byte

// One millisecond on, and what it made due run before the next: a clock
// that ran ahead of the deferred calls would let the ring's requests miss
// their frames and time the recovery from it instead of the frames.
void Tick(kernel::Machine &machine)
{
    machine.clock().Advance(std::chrono::milliseconds(1));
    machine.scheduler().Drain();
}

void FramesThroughTheStack(benchmark::State &state)
{
    kernel::Machine machine;
    auto bus = std::make_unique<usb::Bus>();
    auto camera = std::make_unique<usb::SimulatedCamera>();
    const std::vector<uint8_t> frame(Image, 0x5A);
    camera->SetFrameSource([&frame](uint32_t) { return frame; });
    PDEVICE_OBJECT pdo = bus->PlugIn(std::move(camera));
    NTSTATUS status;
    PDRIVER_OBJECT driver = machine.LoadDriver("RvcamVd", StubDriverEntry, status);
    machine.Pnp().AddDevice(driver, pdo);
    machine.Pnp().SendRequest(pdo, kernel::PnpRequest::Start);
    streaming::CaptureHost host;
    auto pin = host.OpenPin(host.Bind("USB\\VID_F1C7&PID_401A"), 0, StubFormat(), status);
    pin->SetState(KSSTATE_RUN);
    size_t frames = 0;
    LONGLONG virtualStart = machine.clock().Now();
    // Three reads in flight, as a capture client keeps them.
    std::deque<std::unique_ptr<streaming::Read>> reads;
    for (int i = 0; i < 3; ++i)
        reads.push_back(pin->StartRead(Image));
    for (auto _ : state) {
        while (!reads.front()->Done())
            Tick(machine);
        reads.front()->Wait();
        reads.pop_front();
        reads.push_back(pin->StartRead(Image));
        ++frames;
    }
    const double seconds = static_cast<double>(machine.clock().Now() - virtualStart) / 1e7;
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["vs_camera_30fps"] = benchmark::Counter(static_cast<double>(frames) / 30.0,
                                                           benchmark::Counter::kIsRate);
    state.counters["virtual_seconds"] = seconds;
    state.counters["packets_per_frame"] = static_cast<double>(Image + 16 + PacketBytes - 1) / PacketBytes;
    // The clock runs until the pin is down: the stop waits on it for the
    // ring's requests, and a clock that stopped first would leave it, or
    // the reads, waiting for good.
    std::atomic<bool> down{false};
    std::thread pump([&machine, &down] {
        while (!down.load())
            Tick(machine);
    });
    pin->SetState(KSSTATE_STOP);
    reads.clear();
    pin->Close();
    machine.Pnp().SendRequest(pdo, kernel::PnpRequest::Remove);
    down = true;
    pump.join();
    bus.reset();
}
BENCHMARK(FramesThroughTheStack)->Unit(benchmark::kMillisecond)->UseRealTime();

// The copy a packet's bytes need at least.
void BarePacketCopy(benchmark::State &state)
{
    std::vector<uint8_t> packet(PacketBytes + 1, 0x5A), frame(Image + PacketBytes);
    size_t at = 0;
    for (auto _ : state) {
        std::memcpy(frame.data() + at, packet.data() + 1, PacketBytes);
        at = at + PacketBytes > Image ? 0 : at + PacketBytes;
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BarePacketCopy);

} // namespace
