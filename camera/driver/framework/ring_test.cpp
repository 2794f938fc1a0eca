// The capture channel's ring and its stops on the manual scheduler: the
// test moves the clock and runs the deferred calls and work items itself,
// so that each case plays one exact order of the ring's completions, its
// re-post timers, the watchdog and a stop that blocks on its own thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "camera/driver/framework/records.h"
#include "camera/driver/framework/testing/stub_camera.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/scheduler.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/streaming/capture_host.h"
#include "platform/usb/bus.h"
#include "platform/usb/simulated_camera.h"

namespace {

using namespace camframe::testing;
using namespace std::chrono_literals;

class ManualRing : public kernel::testing::KernelTest {
protected:
    static constexpr uint32_t Image = 352 * 288;

    // One millisecond on, then whatever it made due.
    void Step()
    {
        machine().clock().Advance(1ms);
        machine().scheduler().RunAll();
    }

    // The call runs on a thread of its own, as a client's request blocks
    // in the driver, while the test moves the clock and runs the deferred
    // calls. Work items wait until the call returned: one that takes the
    // channel lock the call holds would stop the test's thread.
    template <typename Call>
    auto Drive(Call call)
    {
        auto result = std::async(std::launch::async, call);
        while (result.wait_for(0s) != std::future_status::ready) {
            machine().clock().Advance(1ms);
            while (machine().scheduler().Run("deferred call")) {
            }
        }
        machine().scheduler().RunAll();
        return result.get();
    }

    ManualRing() : KernelTest(kernel::SchedulerMode::Manual)
    {
        auto camera = std::make_unique<usb::SimulatedCamera>();
        camera->SetFrameSource([](uint32_t n) { return std::vector<uint8_t>(Image, static_cast<uint8_t>(n)); });
        pdo_ = bus_->PlugIn(std::move(camera));
        NTSTATUS status;
        driver_ = machine().LoadDriver("RvcamVd", StubDriverEntry, status);
        EXPECT_EQ(status, STATUS_SUCCESS);
        EXPECT_EQ(machine().Pnp().AddDevice(driver_, pdo_), STATUS_SUCCESS);
        EXPECT_EQ(machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::Start), STATUS_SUCCESS);
        adapter_ = host_.Bind("USB\\VID_F1C7&PID_401A");
        pin_ = host_.OpenPin(adapter_, 0, StubFormat(), status);
        EXPECT_EQ(status, STATUS_SUCCESS);
        EXPECT_EQ(pin_->SetState(KSSTATE_RUN), STATUS_SUCCESS);
        dev_ = static_cast<camframe::Device *>(adapter_->Extension());
        chan_ = dev_->Channels[0];
    }
    ~ManualRing() override
    {
        Drive([this] {
            pin_->Close();
            machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::Remove);
            return 0;
        });
        bus_.reset();
        EndMachine();
    }

    // Every ring request from now on stays with the bus (until a cancel,
    // an abort or the removal); returns once both slots are held.
    void HoldTheRing()
    {
        usb::Fault hold;
        hold.action = usb::Fault::Action::Hold;
        hold.function = URB_FUNCTION_ISOCH_TRANSFER;
        hold.nth = 0;
        bus_->InjectFault(pdo_, hold);
        const size_t posted = bus_->Urbs(pdo_, URB_FUNCTION_ISOCH_TRANSFER);
        while (bus_->Urbs(pdo_, URB_FUNCTION_ISOCH_TRANSFER) < posted + camframe::SlotsPerChannel)
            Step();
    }

    size_t WaitingReads()
    {
        size_t n = 0;
        for (PLIST_ENTRY e = chan_->Waiting.Flink; e != &chan_->Waiting; e = e->Flink)
            ++n;
        return n;
    }

    // A read the framework failed to end is cancelled, so that a failing
    // case ends instead of waiting for it.
    static void TakeBack(streaming::Read &read)
    {
        if (!read.Done())
            read.Cancel();
    }

    std::unique_ptr<usb::Bus> bus_ = std::make_unique<usb::Bus>();
    PDEVICE_OBJECT pdo_;
    PDRIVER_OBJECT driver_ = nullptr;
    streaming::CaptureHost host_;
    streaming::Adapter *adapter_ = nullptr;
    std::unique_ptr<streaming::Pin> pin_;
    camframe::Device *dev_ = nullptr;
    camframe::Channel *chan_ = nullptr;
};

// The camera goes while the bus holds both ring requests: the stop's abort
// fails, the watchdog never sees the ring idle, and the stop gives up
// after its 8 seconds with a read being filled and one waiting.
TEST_F(ManualRing, AStopThatTimesOutEndsTheCurrentAndTheWaitingReads)
{
    auto first = pin_->StartRead(Image);
    auto second = pin_->StartRead(Image);
    while (chan_->Current == nullptr)
        Step();
    HoldTheRing();
    ASSERT_FALSE(first->Done());
    bus_->PullOut(pdo_);
    const LONGLONG before = machine().clock().Now();
    EXPECT_EQ(Drive([this] { return pin_->SetState(KSSTATE_STOP); }), STATUS_DEVICE_NOT_CONNECTED)
        << "the stop answers its abort's status";
    EXPECT_GE(machine().clock().Now() - before, 8 * 10'000'000LL) << "the stop waited its time";
    EXPECT_FALSE(camframe::IsSet(chan_->Streaming));
    for (int i = 0; i < 600; ++i)
        Step();
    EXPECT_TRUE(first->Done()) << "the read being filled";
    EXPECT_TRUE(second->Done()) << "the read waiting";
    if (HasFailure()) {
        TakeBack(*first);
        TakeBack(*second);
    }
    EXPECT_EQ(first->Wait(), STATUS_CANCELLED);
    EXPECT_EQ(second->Wait(), STATUS_CANCELLED);
}

// Stopped by the camera for a while, the stream keeps its reads: the one
// being filled goes back ahead of the one waiting, and the close ends both.
TEST_F(ManualRing, AnIsochronousStopThatTimesOutKeepsTheReadsQueued)
{
    auto first = pin_->StartRead(Image);
    auto second = pin_->StartRead(Image);
    while (chan_->Current == nullptr)
        Step();
    camframe::Read *filled = chan_->Current;
    HoldTheRing();
    bus_->PullOut(pdo_);
    EXPECT_EQ(Drive([this] { return camframe::SetIsoStreamState(dev_->Cam, TRUE); }), STATUS_SUCCESS);
    for (int i = 0; i < 600; ++i)
        Step();
    EXPECT_EQ(chan_->Current, nullptr);
    EXPECT_EQ(WaitingReads(), 2u);
    EXPECT_EQ(CONTAINING_RECORD(chan_->Waiting.Flink, camframe::Read, Link), filled) << "back at the head";
    EXPECT_FALSE(first->Done());
    EXPECT_FALSE(second->Done());
    if (HasFailure())
        TakeBack(*first);
    Drive([this] { return pin_->Close(); });
    EXPECT_EQ(first->Wait(), STATUS_CANCELLED);
    EXPECT_EQ(second->Wait(), STATUS_CANCELLED);
}

// A slot came back and armed its re-post; before the timer fires, a stop
// comes and the watchdog, whose call was already due, runs. The stop must
// not end, nor the ring start again, while that re-post can still go out:
// it would send a request the bus already holds.
TEST_F(ManualRing, ARePostArmedWhenAStopCameGoesNowhereAfterTheRestart)
{
    // The watchdog's call falls due, the only one, and waits (both slots
    // are out)...
    for (;;) {
        machine().clock().Advance(1ms);
        const auto due = machine().scheduler().PendingWork();
        if (!chan_->Watchdog.Inserted && std::count(due.begin(), due.end(), "deferred call") == 1)
            break;
        machine().scheduler().RunAll();
    }
    // ...while the ring goes on until a slot comes back.
    camframe::Slot *armed = nullptr;
    for (int i = 0; i < 100 && armed == nullptr; ++i) {
        machine().clock().Advance(1ms);
        for (camframe::Slot &slot : chan_->Slots) {
            if (slot.Repost.Inserted)
                armed = &slot;
        }
    }
    ASSERT_NE(armed, nullptr);
    const size_t aborts = bus_->Urbs(pdo_, URB_FUNCTION_ABORT_PIPE);
    auto stopped = std::async(std::launch::async, [this] { return pin_->SetState(KSSTATE_STOP); });
    // The stop's abort takes the other slot back.
    while (!(InterlockedCompareExchange(&chan_->Flags, 0, 0) & camframe::ChannelStopRequested) ||
           bus_->Urbs(pdo_, URB_FUNCTION_ABORT_PIPE) == aborts ||
           std::any_of(std::begin(chan_->Slots), std::end(chan_->Slots),
                       [armed](camframe::Slot &s) { return &s != armed && camframe::IsSet(s.Pending); }))
        std::this_thread::yield();
    machine().scheduler().RunAll();
    while (!KeReadStateEvent(&chan_->StopEvent))
        Step();
    EXPECT_EQ(stopped.get(), STATUS_SUCCESS);

    EXPECT_EQ(pin_->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    const size_t posted = bus_->Urbs(pdo_, URB_FUNCTION_ISOCH_TRANSFER);
    Step();
    Step();
    Step();
    ASSERT_EQ(bus_->Urbs(pdo_, URB_FUNCTION_ISOCH_TRANSFER), posted) << "no request goes out twice";
    auto read = pin_->StartRead(Image);
    while (!read->Done())
        Step();
    EXPECT_EQ(read->Wait(), STATUS_SUCCESS) << "the restarted ring delivers";
    EXPECT_EQ(Drive([this] { return pin_->SetState(KSSTATE_STOP); }), STATUS_SUCCESS);
}

} // namespace
