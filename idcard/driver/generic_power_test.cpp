// The generic layer's power policy: the sequences of device and system
// requests, the queues around them, wait-wake and its withdrawal, and the
// power settings.

#include <gtest/gtest.h>

#include <thread>

#include "idcard/driver/testing/generic_rig.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/power_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/registry/value.h"

namespace {

using generic::testing::GenericRig;
using generic::testing::Hooks;
using generic::testing::Probe;
using kernel::PnpRequest;
using kernel::testing::KernelTest;

class GenericPower : public KernelTest {
protected:
    kernel::PowerManager &Power() { return machine().Power(); }
    // Reads the first queue's count. Comparing it with 1 and 0 catches a power stall that was
    // taken twice or released too rarely, which a probe alone would not tell apart.
    static LONG Stalls(const GenericRig &rig) { return rig.pdx->Queues[0]->StallCount; }
};

// A device that can wake the system from S3 and itself from D2, with S1 mapped to D1. The tests
// that use it also play QueryCapabilities, so that these values reach the extension before wake is
// enabled.
usb::PortOptions Waking()
{
    usb::PortOptions port;
    port.systemWake = PowerSystemSleeping3;
    port.deviceWake = PowerDeviceD2;
    port.deviceState[PowerSystemSleeping1] = PowerDeviceD1;
    return port;
}

TEST_F(GenericPower, DeviceDownAndUpStallsAndRestartsTheQueuesOnce)
{
    Hooks hooks;
    GenericRig rig(hooks);
    rig.Pnp(PnpRequest::Start);
    EXPECT_EQ(Power().SetDevicePower(rig.pdo, PowerDeviceD3), STATUS_SUCCESS);
    EXPECT_EQ(rig.pdx->DevicePower, PowerDeviceD3);
    EXPECT_EQ(rig.bus.PowerState(rig.pdo), PowerDeviceD3);
    EXPECT_EQ(rig.RunProbe(), Probe::Waits) << "stalled while the device is down";
    // StalledForPower is still set from the first request, so the machine skips the stall and the
    // count stays at 1, but the request is passed down all the same.
    EXPECT_EQ(Power().SetDevicePower(rig.pdo, PowerDeviceD3), STATUS_SUCCESS) << "the same state still goes down";
    EXPECT_EQ(Stalls(rig), 1);
    EXPECT_EQ(Power().SetDevicePower(rig.pdo, PowerDeviceD0), STATUS_SUCCESS);
    EXPECT_EQ(rig.pdx->DevicePower, PowerDeviceD0);
    EXPECT_EQ(rig.bus.PowerState(rig.pdo), PowerDeviceD0);
    EXPECT_EQ(Stalls(rig), 0);
    EXPECT_EQ(rig.RunProbe(), Probe::Runs);
}

TEST_F(GenericPower, SystemSleepAndWakeTakeTheDeviceDownAndUp)
{
    Hooks hooks;
    GenericRig rig(hooks, Waking());
    rig.Play({PnpRequest::Start, PnpRequest::QueryCapabilities});
    // Wake is off, so the device goes to D3 whatever the mapping says. The device request finishes
    // before the system request is passed down; on the way up the order is reversed.
    EXPECT_EQ(Power().SetSystemPower(rig.pdo, PowerSystemSleeping3), STATUS_SUCCESS);
    EXPECT_EQ(rig.pdx->SysPower, PowerSystemSleeping3);
    EXPECT_EQ(rig.pdx->DevicePower, PowerDeviceD3);
    EXPECT_EQ(rig.RunProbe(), Probe::Waits);
    EXPECT_EQ(Power().SetSystemPower(rig.pdo, PowerSystemWorking), STATUS_SUCCESS);
    EXPECT_EQ(rig.pdx->SysPower, PowerSystemWorking);
    EXPECT_EQ(rig.pdx->DevicePower, PowerDeviceD0);
    EXPECT_EQ(rig.RunProbe(), Probe::Runs);
    EXPECT_EQ(Power().RequestedIrps(), 2u) << "one device request for each";
}

TEST_F(GenericPower, TheDeviceStateOfASleepFollowsTheWakeSetting)
{
    struct Case {
        const char *name;
        bool wake;
        SYSTEM_POWER_STATE sleep;
        DEVICE_POWER_STATE device;
    };
    // The expected state is the larger of the mapping and the floor. The rows work out as max(D1,
    // D3) = D3 with wake off, max(D1, D2) = D2 and max(D3, D2) = D3 with wake on.
    const Case cases[] = {
        {"wake off, mapping says D1", false, PowerSystemSleeping1, PowerDeviceD3},
        {"wake on, mapping D1 below the wake state D2", true, PowerSystemSleeping1, PowerDeviceD2},
        {"wake on, mapping D3", true, PowerSystemSleeping3, PowerDeviceD3},
    };
    for (const auto &c : cases) {
        Hooks hooks;
        GenericRig rig(hooks, Waking());
        rig.Play({PnpRequest::Start, PnpRequest::QueryCapabilities});
        if (c.wake) {
            EXPECT_EQ(WakeControl(rig.pdx, WakeEnable), STATUS_SUCCESS);
        }
        EXPECT_EQ(Power().SetSystemPower(rig.pdo, c.sleep), STATUS_SUCCESS) << c.name;
        EXPECT_EQ(rig.pdx->DevicePower, c.device) << c.name;
        EXPECT_EQ(Power().SetSystemPower(rig.pdo, PowerSystemWorking), STATUS_SUCCESS) << c.name;
        // Withdraws the waiting request, so that none is left when the rig goes away at the end of
        // the round. With wake already off there is nothing to withdraw.
        WakeControl(rig.pdx, WakeDisable);
        machine().scheduler().Drain();
    }
}

TEST_F(GenericPower, QueriesForLessPowerKeepTheQueuesStalledForThePowerDown)
{
    // The lower field is what the driver below answers to the query; refuse makes the driver's own
    // callback say no, in which case the query is not passed down.
    struct Case {
        const char *name;
        NTSTATUS lower;
        bool refuse;
        NTSTATUS status;
        Probe afterQuery;
    };
    const Case cases[] = {
        {"allowed", STATUS_SUCCESS, false, STATUS_SUCCESS, Probe::Waits},
        {"lower says invalid parameter", STATUS_INVALID_PARAMETER, false, STATUS_SUCCESS, Probe::Waits},
        {"lower refuses", STATUS_DEVICE_BUSY, false, STATUS_DEVICE_BUSY, Probe::Runs},
        {"the driver refuses", STATUS_SUCCESS, true, STATUS_UNSUCCESSFUL, Probe::Runs},
    };
    for (const auto &c : cases) {
        Hooks hooks;
        hooks.refuseQueryPower = c.refuse;
        usb::PortOptions port;
        port.queryPowerStatus = c.lower;
        GenericRig rig(hooks, port);
        rig.Pnp(PnpRequest::Start);
        EXPECT_EQ(Power().QueryDevicePower(rig.pdo, PowerDeviceD3), c.status) << c.name;
        // The probe shows whether the stall outlived the query. It does when the query succeeds,
        // including the case where STATUS_INVALID_PARAMETER is turned into success, and is undone
        // when either side refuses.
        EXPECT_EQ(rig.RunProbe(), c.afterQuery) << c.name;
        EXPECT_EQ(rig.pdx->DevicePower, PowerDeviceD0) << c.name;
    }
}

TEST_F(GenericPower, QueuesStalledByAQueryComeBackWithOrWithoutThePowerDown)
{
    Hooks hooks;
    GenericRig rig(hooks);
    rig.Pnp(PnpRequest::Start);
    // The power-down follows: the power-up restarts the queues once.
    Power().QueryDevicePower(rig.pdo, PowerDeviceD3);
    // The query already stalled the queues, so this request must not stall them again. If it did,
    // the single restart at D0 would leave the count at 1 instead of 0.
    Power().SetDevicePower(rig.pdo, PowerDeviceD3);
    EXPECT_EQ(rig.RunProbe(), Probe::Waits);
    Power().SetDevicePower(rig.pdo, PowerDeviceD0);
    EXPECT_EQ(Stalls(rig), 0);
    EXPECT_EQ(rig.RunProbe(), Probe::Runs);
    // No power-down follows (a vetoed sleep): D0 while in D0 ends the stall.
    Power().QueryDevicePower(rig.pdo, PowerDeviceD3);
    EXPECT_EQ(rig.RunProbe(), Probe::Waits);
    EXPECT_EQ(Power().SetDevicePower(rig.pdo, PowerDeviceD0), STATUS_SUCCESS);
    EXPECT_EQ(Stalls(rig), 0);
    EXPECT_EQ(rig.RunProbe(), Probe::Runs);
    // Nor after a vetoed system sleep, which ends with a request for working.
    Power().QuerySystemPower(rig.pdo, PowerSystemSleeping3);
    Power().QueryDevicePower(rig.pdo, PowerDeviceD3);
    // The system state has not changed, so this takes the path for an equal state. That path sends
    // the device a request for D0, and D0 while in D0 ends the stall.
    EXPECT_EQ(Power().SetSystemPower(rig.pdo, PowerSystemWorking), STATUS_SUCCESS);
    EXPECT_EQ(rig.RunProbe(), Probe::Runs);
}

// Covers the shortcut in PaRequestDevicePower: with a version below 1.10 and the device already in
// the wanted state, no device request is sent, so the system request itself must restart the
// queues.
TEST_F(GenericPower, OnAnOlderPlatformAWorkingSystemNeedsNoDeviceRequest)
{
    machine().SetWdmVersion(1, 0);
    Hooks hooks;
    GenericRig rig(hooks);
    rig.Pnp(PnpRequest::Start);
    Power().QueryDevicePower(rig.pdo, PowerDeviceD3);
    const size_t before = Power().RequestedIrps();
    EXPECT_EQ(Power().SetSystemPower(rig.pdo, PowerSystemWorking), STATUS_SUCCESS);
    EXPECT_EQ(Power().RequestedIrps(), before) << "the device is in D0 already";
    EXPECT_EQ(rig.RunProbe(), Probe::Runs) << "and the queried stall ends";
    machine().SetWdmVersion(1, 0x30);
}

TEST_F(GenericPower, FailuresEndTheRequestWithTheirStatus)
{
    {
        Hooks hooks;
        usb::PortOptions port;
        port.setPowerStatus = STATUS_DEVICE_NOT_READY;
        GenericRig rig(hooks, port);
        rig.Pnp(PnpRequest::Start);
        // The failure comes from below, after the request was passed down, and reaches the caller
        // through the completion routine.
        EXPECT_EQ(Power().SetDevicePower(rig.pdo, PowerDeviceD3), STATUS_DEVICE_NOT_READY);
    }
    {
        Hooks hooks;
        GenericRig rig(hooks);
        rig.Pnp(PnpRequest::Start);
        // Makes the platform's own allocation for the device request fail. PoRequestPowerIrp then
        // returns an error in place of STATUS_PENDING, and the system request ends with that error
        // without waiting for a callback.
        machine().pool().FailAllocation(1, kernel::PoolTag("PoRq"));
        EXPECT_EQ(Power().SetSystemPower(rig.pdo, PowerSystemSleeping3), STATUS_INSUFFICIENT_RESOURCES)
            << "the platform refused the device request";
        machine().pool().FailAllocation(1, GenericPoolTag);
        EXPECT_EQ(Power().SetDevicePower(rig.pdo, PowerDeviceD3), STATUS_INSUFFICIENT_RESOURCES) << "no context";
        // The context is allocated before the machine starts, so its failure comes before any
        // queue is stalled.
        EXPECT_EQ(rig.RunProbe(), Probe::Runs);
    }
}

TEST_F(GenericPower, QueriesDeeperThanTheWakeStatesAreRefusedWhileWakeIsOn)
{
    Hooks hooks;
    GenericRig rig(hooks, Waking());
    rig.Play({PnpRequest::Start, PnpRequest::QueryCapabilities});
    ASSERT_EQ(WakeControl(rig.pdx, WakeEnable), STATUS_SUCCESS);
    // Hibernation lies beyond SystemWake S3 and D3 beyond DeviceWake D2, so PowerDispatch refuses
    // both at the door.
    EXPECT_EQ(Power().QuerySystemPower(rig.pdo, PowerSystemHibernate), STATUS_INVALID_DEVICE_STATE);
    EXPECT_EQ(Power().QueryDevicePower(rig.pdo, PowerDeviceD3), STATUS_INVALID_DEVICE_STATE);
    // The system query itself passes, as S3 is not deeper than SystemWake. It is the device query
    // for D3 sent on its behalf that is refused, and its status becomes that of the system query.
    EXPECT_EQ(Power().QuerySystemPower(rig.pdo, PowerSystemSleeping3), STATUS_INVALID_DEVICE_STATE)
        << "S3 maps to D3, deeper than the device can wake from";
    EXPECT_EQ(Power().QuerySystemPower(rig.pdo, PowerSystemSleeping1), STATUS_SUCCESS) << "S1 goes to D2";
    // The successful S1 query left the queues stalled for a move to D2. Asking for D0 ends that
    // stall before the next step.
    Power().SetDevicePower(rig.pdo, PowerDeviceD0);
    WakeControl(rig.pdx, WakeDisable);
    EXPECT_EQ(Power().QueryDevicePower(rig.pdo, PowerDeviceD3), STATUS_SUCCESS);
    Power().SetDevicePower(rig.pdo, PowerDeviceD0);
}

TEST_F(GenericPower, AWakeBringsTheDeviceUpAndWaitsForTheNext)
{
    Hooks hooks;
    GenericRig rig(hooks, Waking());
    rig.Play({PnpRequest::Start, PnpRequest::QueryCapabilities});
    // 7 is no known action. The capabilities allow wake here, so the refusal comes from the action
    // and not from the check before it.
    EXPECT_EQ(WakeControl(rig.pdx, 7), STATUS_INVALID_DEVICE_REQUEST);
    ASSERT_EQ(WakeControl(rig.pdx, WakeEnable), STATUS_SUCCESS);
    machine().scheduler().Drain();
    EXPECT_EQ(Power().SetDevicePower(rig.pdo, PowerDeviceD2), STATUS_SUCCESS);
    EXPECT_TRUE(Power().TriggerWake(rig.pdo));
    machine().scheduler().Drain();
    EXPECT_EQ(rig.pdx->DevicePower, PowerDeviceD0) << "the wake asked for D0";
    EXPECT_EQ(rig.RunProbe(), Probe::Runs);
    // The second trigger finds a request because WakeRequestDone sent a new one after the first
    // wake, without another call to enable.
    EXPECT_TRUE(Power().TriggerWake(rig.pdo)) << "a new wait-wake request waits";
    machine().scheduler().Drain();
    WakeControl(rig.pdx, WakeDisable);
    machine().scheduler().Drain();
    EXPECT_FALSE(Power().TriggerWake(rig.pdo)) << "withdrawn";
    EXPECT_EQ(rig.pdx->WwOutstanding, 0);

    // The same enable call on a device whose capabilities name no wake states is refused.
    Hooks plain;
    GenericRig none(plain);
    none.Play({PnpRequest::Start, PnpRequest::QueryCapabilities});
    EXPECT_EQ(WakeControl(none.pdx, WakeEnable), STATUS_INVALID_DEVICE_REQUEST) << "no wake in the capabilities";
}

// Each round a wake and a withdrawal race; the request completes exactly
// once: a second completion stops the machine, none leaves its packet in
// the pool.
TEST_F(GenericPower, AWithdrawalRacingTheWakeCompletesTheRequestOnce)
{
    Hooks hooks;
    GenericRig rig(hooks, Waking());
    rig.Play({PnpRequest::Start, PnpRequest::QueryCapabilities});
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(WakeControl(rig.pdx, WakeEnable), STATUS_SUCCESS);
        machine().scheduler().Drain();
        // The trigger runs on a thread of its own while this one withdraws, so the rounds can hit
        // different orders of taking the pointer and setting the cancel flag.
        std::thread wake([&] { Power().TriggerWake(rig.pdo); });
        WakeControl(rig.pdx, WakeDisable);
        wake.join();
        // Completion work may still be queued after both sides have returned, so the fields are
        // checked only once the scheduler is empty. Whoever won, no request may be outstanding and
        // no pointer left behind.
        machine().scheduler().Drain();
        ASSERT_EQ(rig.pdx->WwOutstanding, 0) << round;
        ASSERT_EQ(rig.pdx->WaitWakeIrp, nullptr) << round;
    }
    const std::string left = machine().pool().DescribeOutstanding();
    EXPECT_EQ(left.find("Irp "), std::string::npos) << left;
    EXPECT_EQ(left.find("PoRq"), std::string::npos) << left;
}

// The losing interleaving of the race above, forced on one thread: the
// wake's completion asks for the next request, and the disable runs after
// that found wake on but before the request's pointer is filled, so the
// disable itself has nothing to withdraw.
TEST_F(GenericPower, ADisableWhileTheNextWaitIsAskedForStillWithdrawsIt)
{
    Hooks hooks;
    GenericRig rig(hooks, Waking());
    rig.Play({PnpRequest::Start, PnpRequest::QueryCapabilities});
    ASSERT_EQ(WakeControl(rig.pdx, WakeEnable), STATUS_SUCCESS);
    machine().scheduler().Drain();
    bool disabled = false;
    // The hook runs inside the platform's call for the second wait-wake request, before the
    // pointer is stored. The disable clears the choice, finds a null pointer and reports success
    // without cancelling. WakeControl's second look at the choice, after the call returns, must
    // then withdraw the request.
    Power().OnNextRequest(IRP_MN_WAIT_WAKE, [&] {
        EXPECT_EQ(rig.pdx->WaitWakeIrp, nullptr) << "the completion took the first";
        disabled = WakeControl(rig.pdx, WakeDisable) == STATUS_SUCCESS;
    });
    ASSERT_TRUE(Power().TriggerWake(rig.pdo));
    machine().scheduler().Drain();
    // Shows that the hook really ran; without it the checks below could pass for the wrong reason.
    ASSERT_TRUE(disabled);
    EXPECT_EQ(rig.pdx->WwOutstanding, 0);
    EXPECT_EQ(rig.pdx->WaitWakeIrp, nullptr);
    EXPECT_FALSE(Power().TriggerWake(rig.pdo)) << "nothing waits for a wake";
    EXPECT_EQ(rig.pdx->DevicePower, PowerDeviceD0) << "the wake itself still counts";
}

// Adds nothing to the fixture but gives the settings tests a suite name of their own.
class PowerSettingsTest : public GenericPower {};

TEST_F(PowerSettingsTest, OnlyTwoTimesInEightRawBytesRegisterIdleDetection)
{
    using registry::Value;
    struct Case {
        const char *name;
        std::optional<Value> value;
        bool registered;
    };
    // Two 32-bit little-endian numbers, 30 and 60. The wrong-type row uses the same bytes, so it
    // gets past the size check and must be stopped by the type check.
    const std::vector<uint8_t> eight = {30, 0, 0, 0, 60, 0, 0, 0};
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"two times", Value::Binary(eight), true},
        {"too short", Value::Binary(std::vector<uint8_t>{30, 0, 0, 0}), false},
        {"too long", Value::Binary(std::vector<uint8_t>(4096, 1)), false},
        {"empty", Value::Binary(std::vector<uint8_t>{}), false},
        {"wrong type", Value{registry::RegSz, eight}, false},
    };
    for (const auto &c : cases) {
        Hooks hooks;
        hooks.options = OptionIdleDetection;
        GenericRig rig(hooks);
        if (c.value) {
            // The device's own parameters key, which is the one ReadPowerSettings opens through
            // PLUGPLAY_REGKEY_DEVICE.
            const std::string key = "Machine\\System\\CurrentControlSet\\Enum\\" +
                                    machine().Pnp().InstancePath(rig.pdo) + "\\Device Parameters";
            machine().Registry().CreateKey(key);
            machine().Registry().SetValue(key, "PowerSettings", *c.value);
        }
        // A missing or malformed value must not keep the device from starting; it only means that
        // no idle detection is registered.
        EXPECT_EQ(rig.Pnp(PnpRequest::Start), STATUS_SUCCESS) << c.name;
        const auto idle = Power().idleRegistration(rig.pdo);
        EXPECT_EQ(idle.has_value(), c.registered) << c.name;
        if (idle) {
            EXPECT_EQ(idle->conservationTime, 30u);
            EXPECT_EQ(idle->performanceTime, 60u);
            EXPECT_EQ(idle->state, PowerDeviceD3);
        }
        EXPECT_FALSE(rig.pdx->WakeupEnabled) << c.name;
    }
}

} // namespace
