// The generic layer's Plug and Play: the state by request table, stop and
// removal with requests waiting, and usage notifications.

#include <gtest/gtest.h>

#include "idcard/driver/testing/generic_rig.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/testing/kernel_test.h"

namespace {

using generic::testing::GenericRig;
using generic::testing::Hooks;
using generic::testing::Probe;
using kernel::PnpRequest;
using kernel::testing::KernelTest;
using R = PnpRequest;

class GenericPnp : public KernelTest {};

// Gives the outcomes as words, so that a failed comparison prints something readable.
const char *ProbeName(Probe p) { return p == Probe::Runs ? "runs" : p == Probe::Waits ? "waits" : "refused"; }

// Each row gets a fresh rig, plays its earlier requests, sends the one under test, and then checks
// the status, the resulting state and what happens to a new request.
TEST_F(GenericPnp, StateByRequestTable)
{
    struct Case {
        const char *name;
        std::vector<PnpRequest> before;
        // These are set by position in the rows, in this order. They hold for the whole row,
        // earlier requests included, which is why the row whose start fails has none before it.
        bool refuseStop, refuseRemove, startFails;
        PnpRequest request;
        NTSTATUS status;
        ULONG state;
        // Waits is expected where the queues are stalled, Refused where they were aborted.
        Probe queue;
    };
    // The two stops differ on purpose: after a query the queues stay stalled and a request waits,
    // while an unqueried stop aborts them and a request is refused. In the row with Start,
    // QueryStop, Stop and QueryRemove, the state before the pending removal is DeviceStopped, so
    // cancelling returns there and the queues are not restarted.
    const Case cases[] = {
        {"stopped, start", {}, false, false, false, R::Start, STATUS_SUCCESS, DeviceWorking, Probe::Runs},
        {"start fails", {}, false, false, true, R::Start, STATUS_DEVICE_NOT_READY, DeviceStopped, Probe::Waits},
        {"working, start", {R::Start}, false, false, false, R::Start, STATUS_SUCCESS, DeviceWorking, Probe::Runs},
        {"working, query stop",
         {R::Start},
         false,
         false,
         false,
         R::QueryStop,
         STATUS_SUCCESS,
         DevicePendingStop,
         Probe::Waits},
        {"working, query stop refused",
         {R::Start},
         true,
         false,
         false,
         R::QueryStop,
         STATUS_UNSUCCESSFUL,
         DeviceWorking,
         Probe::Runs},
        {"stopped, query stop", {}, false, false, false, R::QueryStop, STATUS_SUCCESS, DeviceStopped, Probe::Waits},
        {"pending stop, cancel stop",
         {R::Start, R::QueryStop},
         false,
         false,
         false,
         R::CancelStop,
         STATUS_SUCCESS,
         DeviceWorking,
         Probe::Runs},
        {"working, cancel stop",
         {R::Start},
         false,
         false,
         false,
         R::CancelStop,
         STATUS_SUCCESS,
         DeviceWorking,
         Probe::Runs},
        {"pending stop, stop",
         {R::Start, R::QueryStop},
         false,
         false,
         false,
         R::Stop,
         STATUS_SUCCESS,
         DeviceStopped,
         Probe::Waits},
        {"working, stop", {R::Start}, false, false, false, R::Stop, STATUS_SUCCESS, DeviceStopped, Probe::Refused},
        {"stopped again, start",
         {R::Start, R::QueryStop, R::Stop},
         false,
         false,
         false,
         R::Start,
         STATUS_SUCCESS,
         DeviceWorking,
         Probe::Runs},
        {"unqueried stop, start",
         {R::Start, R::Stop},
         false,
         false,
         false,
         R::Start,
         STATUS_SUCCESS,
         DeviceWorking,
         Probe::Runs},
        {"working, query remove",
         {R::Start},
         false,
         false,
         false,
         R::QueryRemove,
         STATUS_SUCCESS,
         DevicePendingRemove,
         Probe::Waits},
        {"working, query remove refused",
         {R::Start},
         false,
         true,
         false,
         R::QueryRemove,
         STATUS_UNSUCCESSFUL,
         DeviceWorking,
         Probe::Runs},
        {"stopped, query remove",
         {},
         false,
         false,
         false,
         R::QueryRemove,
         STATUS_SUCCESS,
         DevicePendingRemove,
         Probe::Waits},
        {"pending remove, cancel remove",
         {R::Start, R::QueryRemove},
         false,
         false,
         false,
         R::CancelRemove,
         STATUS_SUCCESS,
         DeviceWorking,
         Probe::Runs},
        {"stopped pending remove, cancel remove",
         {R::Start, R::QueryStop, R::Stop, R::QueryRemove},
         false,
         false,
         false,
         R::CancelRemove,
         STATUS_SUCCESS,
         DeviceStopped,
         Probe::Waits},
        {"working, cancel remove",
         {R::Start},
         false,
         false,
         false,
         R::CancelRemove,
         STATUS_SUCCESS,
         DeviceWorking,
         Probe::Runs},
        {"working, surprise removal",
         {R::Start},
         false,
         false,
         false,
         R::SurpriseRemoval,
         STATUS_SUCCESS,
         DeviceSurpriseRemoved,
         Probe::Refused},
        {"stopped, surprise removal",
         {},
         false,
         false,
         false,
         R::SurpriseRemoval,
         STATUS_SUCCESS,
         DeviceSurpriseRemoved,
         Probe::Refused},
    };
    for (const auto &c : cases) {
        Hooks hooks;
        hooks.refuseStop = c.refuseStop;
        hooks.refuseRemove = c.refuseRemove;
        // PnpStartDevice completes the request with the start routine's own status, so this value
        // must come back unchanged.
        hooks.startStatus = c.startFails ? STATUS_DEVICE_NOT_READY : STATUS_SUCCESS;
        GenericRig rig(hooks);
        // A failed preparation ends the test, because the checks below would then be made from the
        // wrong state.
        for (const auto r : c.before)
            ASSERT_EQ(rig.Pnp(r), STATUS_SUCCESS) << c.name << ": " << kernel::PnpRequestName(r);
        EXPECT_EQ(rig.Pnp(c.request), c.status) << c.name;
        // The state can be read here because no row sends Remove, whose remove routine deletes the
        // device object that holds the extension.
        EXPECT_EQ(rig.pdx->State, c.state) << c.name;
        // One side is made a std::string so that the texts are compared and not the pointers.
        EXPECT_EQ(ProbeName(rig.RunProbe()), std::string(ProbeName(c.queue))) << c.name;
    }
}

// Surprise removal and removal both go through StopDeviceCommon, which clears Started before it
// calls the stop routine. The second call therefore reports a device that was not started, while
// the remove routine runs only for Remove.
TEST_F(GenericPnp, RemovalCallsStopOnceMoreAfterASurpriseAndRemoveOnce)
{
    const struct {
        std::vector<PnpRequest> script;
        std::vector<std::string> log;
    } cases[] = {
        {{R::Start, R::Remove}, {"start", "stop started", "remove"}},
        {{R::Start, R::SurpriseRemoval, R::Remove}, {"start", "stop started", "stop not started", "remove"}},
        {{R::Remove}, {"stop not started", "remove"}},
    };
    for (const auto &c : cases) {
        Hooks hooks;
        GenericRig rig(hooks);
        for (const auto r : c.script)
            EXPECT_EQ(rig.Pnp(r), STATUS_SUCCESS);
        EXPECT_EQ(rig.Log(), c.log);
    }
}

TEST_F(GenericPnp, AStopWithoutQueryEndsEveryWaitingRequest)
{
    Hooks hooks;
    hooks.holdRequests = true;
    GenericRig rig(hooks);
    rig.Pnp(R::Start);
    // The first read becomes the current request and is held by the driver; the second has to
    // queue behind it.
    auto current = rig.Read();
    auto waiting = rig.Read();
    EXPECT_FALSE(waiting->Finished());
    // The device is working and no query came first, so PnpStopDevice aborts the queues. It does
    // not wait for the current request, or this call would not return before CompleteCurrent
    // below.
    EXPECT_EQ(rig.Pnp(R::Stop), STATUS_SUCCESS);
    EXPECT_EQ(waiting->Wait(), STATUS_DELETE_PENDING);
    EXPECT_FALSE(current->Finished()) << "the current one is its driver's";
    rig.CompleteCurrent(STATUS_SUCCESS);
    EXPECT_EQ(current->Wait(), STATUS_SUCCESS);
    rig.EndRequest(*current);
    rig.EndRequest(*waiting);
}

// PnpQueryStop stalls the queues and waits for the current request before it sets
// DevicePendingStop.
TEST_F(GenericPnp, QueryStopWaitsForTheCurrentRequest)
{
    Hooks hooks;
    hooks.holdRequests = true;
    GenericRig rig(hooks);
    rig.Pnp(R::Start);
    auto current = rig.Read();
    // Sent asynchronously because the handler blocks until the held read ends, and this thread is
    // the one that ends it.
    auto query = machine().Pnp().SendAsync(rig.pdo, R::QueryStop);
    // The timeout shows that the query is still waiting. A slow machine cannot make this check
    // fail, only make it prove less.
    EXPECT_EQ(query.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    rig.CompleteCurrent(STATUS_SUCCESS);
    EXPECT_EQ(query.get(), STATUS_SUCCESS);
    EXPECT_EQ(rig.pdx->State, DevicePendingStop);
    rig.EndRequest(*current);
}

TEST_F(GenericPnp, RequestsAfterRemovalBeganFailAtTheRemoveLock)
{
    Hooks hooks;
    GenericRig rig(hooks);
    rig.Pnp(R::Start);
    // Stands in for a removal in progress. RemoveLockAcquire raises the count from 1 to 2, sees
    // the flag, lowers it to 1 again and refuses, so the event is not set and PnpDispatch fails
    // the request without calling a handler.
    InterlockedExchange(&rig.pdx->RemLock->Removing, 1);
    EXPECT_EQ(rig.Pnp(R::QueryCapabilities), STATUS_DELETE_PENDING);
    // From here the lock admits requests again.
    InterlockedExchange(&rig.pdx->RemLock->Removing, 0);
}

TEST_F(GenericPnp, CapabilitiesAreCopiedAndSurpriseRemovalMarkedHarmless)
{
    Hooks hooks;
    hooks.options = OptionSurpriseRemovalOk;
    usb::PortOptions port;
    // A value set in the port and found in Devcaps shows that the copy is made after the lower
    // device has answered.
    port.deviceState[PowerSystemSleeping1] = PowerDeviceD1;
    GenericRig rig(hooks, port);
    EXPECT_EQ(rig.Pnp(R::QueryCapabilities), STATUS_SUCCESS);
    EXPECT_TRUE(machine().Pnp().CapabilitiesOf(rig.pdo).SurpriseRemovalOK);
    EXPECT_EQ(rig.pdx->Devcaps.DeviceState[PowerSystemSleeping1], PowerDeviceD1);

    // The same request without the option shows that the flag comes from the option and not from
    // the device below.
    Hooks plain;
    GenericRig other(plain);
    other.Pnp(R::QueryCapabilities);
    EXPECT_FALSE(machine().Pnp().CapabilitiesOf(other.pdo).SurpriseRemovalOK);
}

TEST_F(GenericPnp, UsageNotificationsCountFilesAndKeepTheDeviceFromBeingDisabled)
{
    struct Case {
        const char *name;
        ULONG options;
        std::vector<PnpRequest> script;
        // One status for each request of the script, in the same order.
        std::vector<NTSTATUS> statuses;
        LONG paging, dump;
        bool pageable;
    };
    // Paging files need a working device, while a dump file is accepted before the start. Only
    // paging files affect DO_POWER_PAGABLE, so the dump file row stays pageable. The hibernation
    // row sets the dump file option to show that one option does not admit another kind of file.
    const Case cases[] = {
        {"paging without the option",
         0,
         {R::Start, R::PagingFileAdded},
         {STATUS_SUCCESS, STATUS_UNSUCCESSFUL},
         0,
         0,
         true},
        {"paging before start", OptionPagingFile, {R::PagingFileAdded}, {STATUS_DEVICE_NOT_READY}, 0, 0, true},
        {"paging added",
         OptionPagingFile,
         {R::Start, R::PagingFileAdded},
         {STATUS_SUCCESS, STATUS_SUCCESS},
         1,
         0,
         false},
        {"paging added and removed",
         OptionPagingFile,
         {R::Start, R::PagingFileAdded, R::PagingFileRemoved},
         {STATUS_SUCCESS, STATUS_SUCCESS, STATUS_SUCCESS},
         0,
         0,
         true},
        {"dump file", OptionDumpFile, {R::DumpFileAdded}, {STATUS_SUCCESS}, 0, 1, true},
        {"hibernation without the option",
         OptionDumpFile,
         {R::HibernationFileAdded},
         {STATUS_UNSUCCESSFUL},
         0,
         0,
         true},
    };
    for (const auto &c : cases) {
        Hooks hooks;
        hooks.options = c.options;
        GenericRig rig(hooks);
        EXPECT_EQ(rig.Play(c.script), c.statuses) << c.name;
        EXPECT_EQ(rig.pdx->NPagingFiles, c.paging) << c.name;
        EXPECT_EQ(rig.pdx->NDumpFiles, c.dump) << c.name;
        EXPECT_EQ((rig.fdo->Flags & DO_POWER_PAGABLE) != 0, c.pageable) << c.name;
        // A changed count invalidates the device state, and the work that follows from it must
        // finish while the rig still exists.
        machine().scheduler().Drain();
    }
}

TEST_F(GenericPnp, AfterTheLastPagingFileTheDeviceIsDisableableAgain)
{
    Hooks hooks;
    hooks.options = OptionPagingFile;
    GenericRig rig(hooks);
    rig.Pnp(R::Start);
    rig.Pnp(R::PagingFileAdded);
    // AdjustUsageCount only records the flag and invalidates the state. The flag reaches the
    // manager when it asks again and PnpQueryDeviceState reports the changed bits, so that work
    // has to run before the check.
    machine().scheduler().Drain();
    EXPECT_EQ(machine().Pnp().DeviceStateOf(rig.pdo) & PNP_DEVICE_NOT_DISABLEABLE, PNP_DEVICE_NOT_DISABLEABLE);
    // HoldsSystemFiles refuses the stop before the driver's own OkayToStop would be asked.
    EXPECT_EQ(rig.Pnp(R::QueryStop), STATUS_UNSUCCESSFUL) << "a paging file is on it";
    rig.Pnp(R::PagingFileRemoved);
    machine().scheduler().Drain();
    EXPECT_EQ(machine().Pnp().DeviceStateOf(rig.pdo) & PNP_DEVICE_NOT_DISABLEABLE, 0u);
    // One invalidation as the count goes from 0 to 1 and one as it returns to 0; the refused query
    // stop adds none.
    EXPECT_EQ(machine().Pnp().StateInvalidations(rig.pdo), 2u);
}

// The handler counts the file before passing the request down, so the count goes from 0 to 1. The
// completion routine sees the failure, brings it back to 0 and marks the device pageable again.
TEST_F(GenericPnp, AFailedNotificationBelowTakesTheCountBack)
{
    Hooks hooks;
    hooks.options = OptionPagingFile;
    usb::PortOptions port;
    port.usageNotificationStatus = STATUS_UNSUCCESSFUL;
    GenericRig rig(hooks, port);
    rig.Pnp(R::Start);
    EXPECT_EQ(rig.Pnp(R::PagingFileAdded), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(rig.pdx->NPagingFiles, 0);
    EXPECT_NE(rig.fdo->Flags & DO_POWER_PAGABLE, 0u);
    // Each paging notification consumes PagingPathEvent. If the completion routine set it only on
    // success, this second request would wait forever instead of failing.
    EXPECT_EQ(rig.Pnp(R::PagingFileAdded), STATUS_UNSUCCESSFUL) << "the event was set again";
    machine().scheduler().Drain();
}

} // namespace
