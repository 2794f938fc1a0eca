// Power for the generic layer: the policy machine that maps system requests
// to device requests and passes each down in the right order, the wait-wake
// request, idle detection and the power settings.
//
// Machine (state, event -> action); any other pair fails the call:
//   PsInitial        + NewRequest -> 1 PaBegin
//   PsSysUpLower     + MainDone   -> 4 PaSysUpDone
//   PsSysUpDevice    + AsyncDone  -> 10 PaSysUpDeviceDone
//   PsSysDownDevice  + AsyncDone  -> 11 PaSysDownDeviceDone
//   PsSysDownLower   + MainDone   -> 5 PaSysDownDone
//   PsDevUpLower     + MainDone   -> 12 PaDevUpDone
//   PsDevLower       + MainDone   -> 8 PaComplete
//   PsDevSaving      + AsyncDone  -> 14 PaDevDownSaved
//   PsDevRestoring   + AsyncDone  -> 15 PaDevUpFinish
//   PsQueryUpLower   + MainDone   -> 16 PaQueryUpDone
//   PsQueryDownLower + MainDone   -> 18 PaQueryDownDone
//   PsDevQueuesDraining + AsyncDone -> 2 PaDeviceRequest
//   PsDownSequence   + AsyncDone  -> 20 PaDownSequenceDone
//   PsUpSequence     + AsyncDone  -> 22 PaUpSequenceDone
// An action either names the next one or starts an asynchronous step and
// returns; the step's completion enters the machine again. Lower power is a
// higher state number.

#include <algorithm>
#include <cstring>

#include "idcard/driver/generic.h"
#include "idcard/driver/generic_internal.h"

namespace {

// The numeric order has no meaning apart from PsInitial, which must stay 0: PowerDispatch zeroes a
// new context and relies on that to start the machine in this state. The value names the step
// being waited for, so an action sets it before it starts that step.
enum PowerState : ULONG {
    PsInitial = 0,
    PsSysUpLower = 1,
    PsSysUpDevice = 2,
    PsSysDownDevice = 3,
    PsSysDownLower = 4,
    PsDevUpLower = 5,
    PsDevLower = 6,
    PsDevSaving = 7,
    PsDevRestoring = 8,
    PsQueryUpLower = 9,
    PsQueryDownLower = 10,
    PsDevQueuesDraining = 11,
    PsDownSequence = 12,
    PsUpSequence = 13,
    PsFinished = 14,
};

// Besides choosing the row in the table, the event tells PaComplete who holds the request. With
// PeMainDone the code runs inside the request's own completion routine, so returning a status lets
// completion go on. With the other two it must call IoCompleteRequest itself.
enum PowerEvent : ULONG { PeNewRequest = 0, PeMainDone = 1, PeAsyncDone = 2 };

// The first group of uses comes from the table, the second from other actions: PaPassDown,
// PaPickDeviceState, PaRestoreContext and the like have no row and are reached by assigning them
// to the loop variable in PowerStep.
enum PowerAction : ULONG {
    PaNone = 0,
    PaBegin = 1,
    PaDeviceRequest = 2,
    PaPassDown = 3,
    PaSysUpDone = 4,
    PaSysDownDone = 5,
    PaPickDeviceState = 6,
    PaRequestDevicePower = 7,
    PaComplete = 8,
    PaDestroy = 9,
    PaSysUpDeviceDone = 10,
    PaSysDownDeviceDone = 11,
    PaDevUpDone = 12,
    PaDevDownBegin = 13,
    PaDevDownSaved = 14,
    PaDevUpFinish = 15,
    PaQueryUpDone = 16,
    PaQueryDown = 17,
    PaQueryDownDone = 18,
    PaSendSequence = 19,
    PaDownSequenceDone = 20,
    PaDevDownPassDown = 21,
    PaUpSequenceDone = 22,
    PaRestoreContext = 23,
};

struct Transition {
    ULONG state;
    ULONG event;
    PowerAction action;
};

// A pair may appear once at most, since ActionFor takes the first match. A state that waits for
// something needs a row here, or the completion of its step would find PaNone and the request
// would stay unfinished.
constexpr Transition transitions[] = {
    {PsInitial, PeNewRequest, PaBegin},
    {PsSysUpLower, PeMainDone, PaSysUpDone},
    {PsSysUpDevice, PeAsyncDone, PaSysUpDeviceDone},
    {PsSysDownDevice, PeAsyncDone, PaSysDownDeviceDone},
    {PsSysDownLower, PeMainDone, PaSysDownDone},
    {PsDevUpLower, PeMainDone, PaDevUpDone},
    {PsDevLower, PeMainDone, PaComplete},
    {PsDevSaving, PeAsyncDone, PaDevDownSaved},
    {PsDevRestoring, PeAsyncDone, PaDevUpFinish},
    {PsQueryUpLower, PeMainDone, PaQueryUpDone},
    {PsQueryDownLower, PeMainDone, PaQueryDownDone},
    {PsDevQueuesDraining, PeAsyncDone, PaDeviceRequest},
    {PsDownSequence, PeAsyncDone, PaDownSequenceDone},
    {PsUpSequence, PeAsyncDone, PaUpSequenceDone},
};

// PaNone stands for "no row", and PowerStep turns it into STATUS_UNSUCCESSFUL before touching the
// request.
PowerAction ActionFor(ULONG state, ULONG event)
{
    for (const auto &t : transitions) {
        if (t.state == state && t.event == event)
            return t.action;
    }
    return PaNone;
}

// One context per query or set request, allocated in PowerDispatch and freed in PaDestroy. It
// lives in nonpaged pool because completion routines, which may run at DISPATCH_LEVEL, use it. A
// system request and the device request it causes each have a context of their own.
struct PowerContext {
    GenericExtension *pdx;
    PIRP irp;
    ULONG State;
    // The status the request will complete with. Each completion callback overwrites it before
    // entering the machine; PowerResume does not, so after a queue drain it still holds the value
    // from before, which is STATUS_SUCCESS in a fresh context.
    NTSTATUS Status;
    // The device state being asked for: copied from a device request, or computed in
    // PaPickDeviceState for a system request.
    DEVICE_POWER_STATE DevState;
    // The driver below fills this while the sequence request is in flight, so it has to outlive
    // the PowerStep call that sent it.
    POWER_SEQUENCE Sequence;
    // The state before a power-up. It is kept because DevicePower already holds the new state when
    // the restore callback wants both.
    DEVICE_POWER_STATE OldDevState;
    UCHAR MinorFunction;
    // Decides in PaComplete whether the queues restart. It starts out TRUE when this request
    // stalled them, and is cleared once they must stay stalled after the request, as on a real
    // power-down or a successful query for one.
    BOOLEAN UnstallQueues;
    // The machine's own hold on the remove lock, separate from the one PowerDispatch drops when it
    // returns, since the request usually outlives that call.
    BOOLEAN HoldsRemoveLock;
};

NTSTATUS PowerStep(PowerContext *ctx, ULONG event);

BOOLEAN WakeEnabled(GenericExtension *pdx) { return GenericWakeEnabled(pdx); }

// The interlocked exchange is a full memory barrier as well as a store. WakeControl depends on it:
// the cleared choice must be visible before a disable goes on to take the wait-wake pointer.
void SetWakeEnabled(GenericExtension *pdx, BOOLEAN enabled)
{
    InterlockedExchange8(reinterpret_cast<CHAR volatile *>(&pdx->WakeupEnabled), static_cast<CHAR>(enabled));
}

NTSTATUS PowerCallLower(PDEVICE_OBJECT lower, PIRP irp);

// The machine's result goes straight back to the I/O manager. STATUS_MORE_PROCESSING_REQUIRED
// keeps the request here for an asynchronous step, and PaComplete later resumes it with
// IoCompleteRequest; other values let completion continue upwards.
NTSTATUS PowerMainIrpDone(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto *ctx = static_cast<PowerContext *>(context);
    ctx->Status = irp->IoStatus.Status;
    return PowerStep(ctx, PeMainDone);
}

// Runs when the device request that a system request asked for has finished. The context belongs
// to the system request, so the device's status becomes the one the system request goes on with.
void PowerDeviceIrpDone(PDEVICE_OBJECT, UCHAR, POWER_STATE, PVOID context, PIO_STATUS_BLOCK status)
{
    auto *ctx = static_cast<PowerContext *>(context);
    ctx->Status = status->Status;
    PowerStep(ctx, PeAsyncDone);
}

// PowerStep may free the context, so nothing here uses it afterwards. The sequence packet was
// allocated by this driver and is freed here, which is why completion must stop with
// STATUS_MORE_PROCESSING_REQUIRED.
NTSTATUS PowerSequenceDone(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto *ctx = static_cast<PowerContext *>(context);
    ctx->Status = irp->IoStatus.Status;
    PowerStep(ctx, PeAsyncDone);
    IoFreeIrp(irp);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Both pointers are read out of the packet before the call, because the request may be completed
// and gone by the time PoCallDriver returns.
void PowerCallLowerWork(PDEVICE_OBJECT, PVOID context)
{
    auto *irp = static_cast<PIRP>(context);
    auto *lower = static_cast<PDEVICE_OBJECT>(irp->Tail.Overlay.DriverContext[0]);
    auto *item = static_cast<PIO_WORKITEM>(irp->Tail.Overlay.DriverContext[1]);
    PoCallDriver(lower, irp);
    IoFreeWorkItem(item);
}

NTSTATUS PowerCallLower(PDEVICE_OBJECT lower, PIRP irp)
{
    if (!WdmBefore110() || KeGetCurrentIrql() == PASSIVE_LEVEL)
        return PoCallDriver(lower, irp);
    // Older platforms take power requests at passive level only.
    PIO_WORKITEM item = IoAllocateWorkItem(lower);
    if (item == nullptr)
        return PoCallDriver(lower, irp);
    // The packet must be marked before it is queued, since the worker can send and complete it at
    // once. STATUS_PENDING is the return value that has to go with the mark.
    IoMarkIrpPending(irp);
    // DriverContext in the packet belongs to the driver that currently holds the request, so it
    // can carry two pointers to the worker without another allocation.
    irp->Tail.Overlay.DriverContext[0] = lower;
    irp->Tail.Overlay.DriverContext[1] = item;
    IoQueueWorkItem(item, PowerCallLowerWork, DelayedWorkQueue, irp);
    return STATUS_PENDING;
}

// For power requests the machine has no part in. No completion routine is set, so the stack
// location is skipped rather than copied, and the next power request is released while this driver
// still owns the packet.
NTSTATUS PowerPassDown(GenericExtension *pdx, PIRP irp)
{
    PoStartNextPowerIrp(irp);
    IoSkipCurrentIrpStackLocation(irp);
    return PoCallDriver(pdx->LowerDeviceObject, irp);
}

// A query for less power that succeeded leaves the queues stalled for the
// power-down it announces; a request that finds the device still in D0
// instead ends that stall, so that the queues do not stay stalled when the
// power-down never comes.
bool EndsQueriedStall(const GenericExtension *pdx, DEVICE_POWER_STATE wanted)
{
    return pdx->StalledForPower && pdx->DevicePower == PowerDeviceD0 && wanted == PowerDeviceD0;
}

// The flag is cleared first, so that a power request arriving after the restart sees that it has
// to stall the queues again.
void RestartAfterQuery(GenericExtension *pdx)
{
    pdx->StalledForPower = FALSE;
    QueuesRestart(pdx);
}

// Runs actions until one of them starts an asynchronous step or frees the context. After such a
// step has started, its completion may already have run on another thread and freed ctx, so those
// branches return the local result and touch nothing else.
NTSTATUS PowerStep(PowerContext *ctx, ULONG event)
{
    GenericExtension *pdx = ctx->pdx;
    PIRP irp = ctx->irp;
    NTSTATUS result = STATUS_SUCCESS;
    bool resultSet = false;
    // What the result means depends on the caller: PowerDispatch gets STATUS_PENDING,
    // PowerMainIrpDone hands it to the I/O manager, and the three callers with PeAsyncDone ignore
    // it.
    const auto setResult = [&](NTSTATUS s) {
        result = s;
        resultSet = true;
    };
    PowerAction action = ActionFor(ctx->State, event);
    if (action == PaNone)
        return STATUS_UNSUCCESSFUL;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    for (;;) {
        switch (action) {
        case PaBegin: {
            // From here on PowerDispatch returns STATUS_PENDING whatever happens, even if the
            // request completes within the call, because a packet marked pending must be matched
            // by that return value.
            IoMarkIrpPending(irp);
            setResult(STATUS_PENDING);
            // A failed acquire does not stop the request; it is remembered as not held, so that
            // PaComplete does not release a hold that was not taken.
            ctx->HoldsRemoveLock = pdx->RemLock != nullptr && NT_SUCCESS(RemoveLockAcquire(pdx->RemLock, irp));
            if (stack->Parameters.Power.Type == SystemPowerState) {
                // More power goes down the stack first and to the device afterwards; less power
                // goes the other way round. An equal state takes the second path: with SysPower at
                // PowerSystemWorking (1), a request for working gives 1 < 1, which is false, so
                // the device is asked for D0 before the request is passed on.
                if (stack->Parameters.Power.State.SystemState < pdx->SysPower) {
                    ctx->State = PsSysUpLower;
                    action = PaPassDown;
                } else {
                    // Settles the wait-wake request before the device state is chosen: one is sent
                    // if wake is on and none is outstanding, and one still waiting is withdrawn if
                    // wake is off.
                    if (ctx->MinorFunction == IRP_MN_QUERY_POWER)
                        WakeControl(pdx, WakeReevaluate);
                    ctx->State = PsSysDownDevice;
                    action = PaPickDeviceState;
                }
                break;
            }
            ctx->DevState = stack->Parameters.Power.State.DeviceState;
            ctx->State = PsDevQueuesDraining;
            // The queues are already stalled in this case, so the branch below does not set the
            // flag; setting it here makes PaComplete restart them.
            if (ctx->MinorFunction == IRP_MN_SET_POWER && EndsQueriedStall(pdx, ctx->DevState))
                ctx->UnstallQueues = TRUE;
            // The stall is taken once for a whole power-down. A second D3 request, or D3 after a
            // successful query, finds StalledForPower set and goes on without raising the count
            // again.
            if (pdx->NumQueues == 0 || pdx->StalledForPower) {
                action = PaDeviceRequest;
                break;
            }
            // Both flags are set before the call, since PowerResume may run on another thread
            // before it returns. The failure branch takes them back.
            ctx->UnstallQueues = TRUE;
            pdx->StalledForPower = TRUE;
            const NTSTATUS stalled = QueuesStallAndNotify(pdx->Queues, pdx->NumQueues, PowerResume, ctx);
            if (!NT_SUCCESS(stalled)) {
                ctx->Status = stalled;
                ctx->UnstallQueues = FALSE;
                pdx->StalledForPower = FALSE;
                action = PaComplete;
            } else if (stalled == STATUS_PENDING) {
                // STATUS_PENDING counts as success for NT_SUCCESS, so it needs its own test. The
                // machine continues from PowerResume when the queues have drained.
                return result;
            } else {
                action = PaDeviceRequest;
            }
            break;
        }
        case PaDeviceRequest:
            if (ctx->MinorFunction == IRP_MN_SET_POWER) {
                // Lower numbers are more power: from D3 (4) to D0 (1) gives 1 < 4, so the bus
                // powers the device up first. From D0 to D3, or for an unchanged state, the device
                // side comes first and the state is set further on.
                ctx->State = ctx->DevState < pdx->DevicePower ? PsDevUpLower : ctx->State;
                action = ctx->DevState < pdx->DevicePower ? PaPassDown : PaDevDownBegin;
            } else {
                ctx->State = ctx->DevState < pdx->DevicePower ? PsQueryUpLower : ctx->State;
                action = ctx->DevState < pdx->DevicePower ? PaPassDown : PaQueryDown;
            }
            break;
        case PaPassDown:
            IoCopyCurrentIrpStackLocationToNext(irp);
            IoSetCompletionRoutine(irp, PowerMainIrpDone, ctx, TRUE, TRUE, TRUE);
            PowerCallLower(pdx->LowerDeviceObject, irp);
            return result;
        case PaSysUpDone:
            if (!NT_SUCCESS(ctx->Status)) {
                action = PaComplete;
                break;
            }
            if (ctx->MinorFunction == IRP_MN_SET_POWER)
                pdx->SysPower = stack->Parameters.Power.State.SystemState;
            ctx->State = PsSysUpDevice;
            // The device request still has to run, so the system request is held in its completion
            // routine. If the device step turns out to need no request, PaComplete replaces this
            // result with the final status.
            setResult(STATUS_MORE_PROCESSING_REQUIRED);
            action = PaPickDeviceState;
            break;
        case PaSysDownDone:
            if (ctx->MinorFunction == IRP_MN_SET_POWER)
                pdx->SysPower = stack->Parameters.Power.State.SystemState;
            action = PaComplete;
            break;
        case PaPickDeviceState: {
            const SYSTEM_POWER_STATE system = stack->Parameters.Power.State.SystemState;
            if (system == PowerSystemWorking) {
                ctx->DevState = PowerDeviceD0;
            } else {
                // With wake off the floor is D3, the deepest state. With wake on it is the deepest
                // state the device can wake from, and the larger number wins: a mapping of D1 with
                // DeviceWake D2 gives D2, while a mapping of D3 stays D3.
                const DEVICE_POWER_STATE floor = WakeEnabled(pdx) ? pdx->Devcaps.DeviceWake : PowerDeviceD3;
                // The range check protects the array index; a system state outside the range
                // counts as D3.
                const DEVICE_POWER_STATE mapped = system > PowerSystemUnspecified && system < PowerSystemMaximum
                                                      ? pdx->Devcaps.DeviceState[system]
                                                      : PowerDeviceD3;
                ctx->DevState = std::max(mapped, floor);
            }
            action = PaRequestDevicePower;
            break;
        }
        case PaRequestDevicePower: {
            // Nothing is sent to the device here, so the step is treated as done: the row for
            // PeAsyncDone is looked up and the loop goes on with it. As no device request will
            // pass through PaBegin, a stall left by a query has to be ended here.
            if (WdmBefore110() && ctx->DevState == pdx->DevicePower) {
                if (ctx->MinorFunction == IRP_MN_SET_POWER && EndsQueriedStall(pdx, ctx->DevState))
                    RestartAfterQuery(pdx);
                ctx->Status = STATUS_SUCCESS;
                action = ActionFor(ctx->State, PeAsyncDone);
                break;
            }
            POWER_STATE state;
            state.DeviceState = ctx->DevState;
            const NTSTATUS requested = PoRequestPowerIrp(pdx->Pdo, ctx->MinorFunction, state, PowerDeviceIrpDone, ctx,
                                                         nullptr);
            // Only STATUS_PENDING promises a call to PowerDeviceIrpDone. Any other value means no
            // request was made, so the system request ends here with that status.
            if (requested == STATUS_PENDING)
                return result;
            ctx->Status = requested;
            action = PaComplete;
            break;
        }
        case PaComplete:
            PoStartNextPowerIrp(irp);
            // The packet's own status must be rewritten too, since the machine may have changed
            // it: a query the lower driver answered with STATUS_INVALID_PARAMETER succeeds, for
            // example.
            irp->IoStatus.Status = ctx->Status;
            if (event == PeMainDone)
                setResult(ctx->Status);
            else
                IoCompleteRequest(irp, IO_NO_INCREMENT);
            if (ctx->HoldsRemoveLock)
                RemoveLockRelease(pdx->RemLock, irp);
            if (ctx->UnstallQueues)
                RestartAfterQuery(pdx);
            action = PaDestroy;
            break;
        case PaDestroy:
            ctx->State = PsFinished;
            ExFreePoolWithTag(ctx, GenericPoolTag);
            return result;
        case PaSysUpDeviceDone:
            // The result is already set if the device step was skipped within the same call. It is
            // unset when the machine was entered by the device request's completion.
            if (!resultSet)
                setResult(STATUS_SUCCESS);
            action = PaComplete;
            break;
        case PaSysDownDeviceDone:
            if (!resultSet)
                setResult(STATUS_SUCCESS);
            // If the device refused or failed to go down, the system request ends here with the
            // device's status and the lower drivers do not see it.
            if (!NT_SUCCESS(ctx->Status)) {
                action = PaComplete;
                break;
            }
            ctx->State = PsSysDownLower;
            action = PaPassDown;
            break;
        case PaDevUpDone:
            // A failed power-up leaves DevicePower as it was, so a later request for the same
            // state is again treated as a power-up.
            if (!NT_SUCCESS(ctx->Status) || ctx->MinorFunction == IRP_MN_QUERY_POWER) {
                action = PaComplete;
                break;
            }
            ctx->OldDevState = pdx->DevicePower;
            pdx->DevicePower = ctx->DevState;
            setResult(STATUS_MORE_PROCESSING_REQUIRED);
            // The counters matter only if the device was at or below the boundary. With
            // PerfBoundary at D2 (3), coming from D1 (2) goes straight to the restore step, while
            // coming from D3 (4) asks the driver below first.
            if (pdx->PerfBoundary != 0 && ctx->OldDevState >= pdx->PerfBoundary) {
                ctx->State = PsUpSequence;
                action = PaSendSequence;
            } else {
                action = PaRestoreContext;
            }
            break;
        case PaDevDownBegin:
            // The context has to be saved while the device still has power, so before the request
            // is passed down. The machine waits in PsDevSaving until PeAsyncDone arrives for the
            // ctx handed to the callback.
            if (pdx->SaveDeviceContext != nullptr && ctx->DevState > pdx->DevicePower) {
                ctx->State = PsDevSaving;
                pdx->SaveDeviceContext(pdx->DeviceObject, pdx->DevicePower, ctx->DevState, ctx);
                return result;
            }
            action = PaDevDownSaved;
            break;
        case PaDevDownSaved:
            if (event == PeAsyncDone)
                setResult(STATUS_SUCCESS);
            if (pdx->PerfBoundary != 0 && ctx->DevState >= pdx->PerfBoundary) {
                ctx->State = PsDownSequence;
                action = PaSendSequence;
            } else {
                action = PaDevDownPassDown;
            }
            break;
        case PaDevUpFinish:
            if (event == PeAsyncDone)
                setResult(STATUS_SUCCESS);
            // Queues restart only in D0. A move from D3 to D2 also comes through here, but leaves
            // them stalled.
            if (NT_SUCCESS(ctx->Status) && pdx->DevicePower == PowerDeviceD0 && pdx->NumQueues != 0)
                ctx->UnstallQueues = TRUE;
            action = PaComplete;
            break;
        case PaQueryUpDone:
            if (NT_SUCCESS(ctx->Status) && pdx->QueryPower != nullptr &&
                !pdx->QueryPower(pdx->DeviceObject, pdx->DevicePower, ctx->DevState))
                ctx->Status = STATUS_UNSUCCESSFUL;
            action = PaComplete;
            break;
        case PaQueryDown:
            // The driver's own check comes before the lower drivers see the query. A refusal joins
            // the common end of the query, where UnstallQueues is left as it is, so a stall made
            // for this query is undone.
            if (ctx->DevState > pdx->DevicePower && pdx->QueryPower != nullptr &&
                !pdx->QueryPower(pdx->DeviceObject, pdx->DevicePower, ctx->DevState)) {
                ctx->Status = STATUS_UNSUCCESSFUL;
                action = PaQueryDownDone;
                break;
            }
            ctx->State = PsQueryDownLower;
            action = PaPassDown;
            break;
        case PaQueryDownDone:
            if (ctx->Status == STATUS_INVALID_PARAMETER)
                ctx->Status = STATUS_SUCCESS;
            // A successful query keeps the stall, so that no new work starts before the power-down
            // it announces. That request then finds StalledForPower set; EndsQueriedStall covers
            // the case where it does not come.
            if (NT_SUCCESS(ctx->Status))
                ctx->UnstallQueues = FALSE;
            action = PaComplete;
            break;
        case PaSendSequence: {
            // The lower device's stack size is enough because this driver uses no stack location
            // of its own in the packet; the completion routine is stored in the lower driver's
            // location.
            PIRP sequence = IoAllocateIrp(pdx->LowerDeviceObject->StackSize, FALSE);
            if (sequence == nullptr) {
                // Running out of memory does not fail the power request. Going down proceeds
                // without new counters, and coming up restores the context without comparing them.
                action = ctx->State == PsDownSequence ? PaDevDownPassDown : PaRestoreContext;
                break;
            }
            PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(sequence);
            next->MajorFunction = IRP_MJ_POWER;
            next->MinorFunction = IRP_MN_POWER_SEQUENCE;
            next->Parameters.PowerSequence.PowerSequence = &ctx->Sequence;
            IoSetCompletionRoutine(sequence, PowerSequenceDone, ctx, TRUE, TRUE, TRUE);
            PoCallDriver(pdx->LowerDeviceObject, sequence);
            return result;
        }
        // The counters only serve to skip a needless restore, so a failure here is not passed on.
        // Clearing the saved set makes any later count above zero lead to a restore.
        case PaDownSequenceDone:
            if (NT_SUCCESS(ctx->Status))
                pdx->OldSequence = ctx->Sequence;
            else
                pdx->OldSequence = {};
            ctx->Status = STATUS_SUCCESS;
            setResult(STATUS_MORE_PROCESSING_REQUIRED);
            action = PaDevDownPassDown;
            break;
        // DevicePower changes before the lower drivers cut power, so other code stops treating the
        // device as powered in time. The D0 test matters when DevicePower is still unspecified
        // (0): D0 (1) then counts as greater, but the queues may run.
        case PaDevDownPassDown:
            ctx->State = PsDevLower;
            if (ctx->DevState > pdx->DevicePower) {
                pdx->DevicePower = ctx->DevState;
                if (ctx->DevState != PowerDeviceD0)
                    ctx->UnstallQueues = FALSE;
            }
            action = PaPassDown;
            break;
        case PaUpSequenceDone: {
            const ULONG saved = pdx->PerfBoundary == PowerDeviceD1   ? pdx->OldSequence.SequenceD1
                                : pdx->PerfBoundary == PowerDeviceD2 ? pdx->OldSequence.SequenceD2
                                                                     : pdx->OldSequence.SequenceD3;
            const ULONG now = pdx->PerfBoundary == PowerDeviceD1   ? ctx->Sequence.SequenceD1
                              : pdx->PerfBoundary == PowerDeviceD2 ? ctx->Sequence.SequenceD2
                                                                   : ctx->Sequence.SequenceD3;
            const bool known = pdx->PerfBoundary >= PowerDeviceD1 && pdx->PerfBoundary <= PowerDeviceD3;
            // A counter goes up when the device enters that state. If 5 was saved before the
            // power-down and 5 is read now, the device did not really lose power and the restore
            // is skipped; 6 means it did. A boundary outside D1 to D3 has no counter and leads to
            // a restore.
            const bool kept = NT_SUCCESS(ctx->Status) && known && now <= saved;
            ctx->Status = STATUS_SUCCESS;
            setResult(STATUS_MORE_PROCESSING_REQUIRED);
            action = kept ? PaDevUpFinish : PaRestoreContext;
            break;
        }
        case PaRestoreContext:
            if (pdx->RestoreDeviceContext != nullptr) {
                ctx->State = PsDevRestoring;
                pdx->RestoreDeviceContext(pdx->DeviceObject, ctx->OldDevState, pdx->DevicePower, ctx);
                return result;
            }
            action = PaDevUpFinish;
            break;
        case PaNone: return STATUS_UNSUCCESSFUL;
        }
    }
}

// Completion routine of the wait-wake request at this device: whoever takes
// the request pointer, or sets the cancel flag, second finishes it.
NTSTATUS WakeIrpDone(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto *pdx = static_cast<GenericExtension *>(context);
    if (irp->PendingReturned)
        IoMarkIrpPending(irp);
    // Getting a non-null pointer here means no withdrawal has claimed the request, so it completes
    // in the ordinary way.
    if (InterlockedExchangePointer(reinterpret_cast<PVOID volatile *>(&pdx->WaitWakeIrp), nullptr) != nullptr) {
        PoStartNextPowerIrp(irp);
        return STATUS_SUCCESS;
    }
    // A withdrawal holds the pointer and may still be inside IoCancelIrp. If this side sets the
    // flag first, the packet must stay alive, so completion stops and the withdrawal completes it.
    // If the flag was already set, the withdrawal is done with the packet and completion goes on.
    if (InterlockedExchange(&pdx->WwCancelled, 1) != 0)
        return STATUS_SUCCESS;
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// The outstanding mark is cleared on failure as well, which is how a cancelled request makes room
// for the next. After a real wake the device is asked for D0 without waiting, since this callback
// may run at DISPATCH_LEVEL, and then another wait-wake request is sent if wake is still on.
void WakeRequestDone(PDEVICE_OBJECT, UCHAR, POWER_STATE, PVOID context, PIO_STATUS_BLOCK status)
{
    auto *pdx = static_cast<GenericExtension *>(context);
    InterlockedExchange(&pdx->WwOutstanding, 0);
    if (!NT_SUCCESS(status->Status))
        return;
    RequestDevicePower(pdx, PowerDeviceD0, FALSE);
    WakeControl(pdx, WakeReevaluate);
}

struct DevicePowerWait {
    KEVENT Done;
    NTSTATUS Status;
};

void RequestDevicePowerDone(PDEVICE_OBJECT, UCHAR, POWER_STATE, PVOID context, PIO_STATUS_BLOCK status)
{
    auto *wait = static_cast<DevicePowerWait *>(context);
    wait->Status = status->Status;
    KeSetEvent(&wait->Done, IO_NO_INCREMENT, FALSE);
}

} // namespace

// The wake choice is made on the Plug and Play thread and read by power
// requests and wake completions on others.
BOOLEAN GenericWakeEnabled(GenericExtension *pdx)
{
    return InterlockedOr8(reinterpret_cast<CHAR volatile *>(&pdx->WakeupEnabled), 0) != 0;
}

// Continues a request whose queues had to drain; PaBegin hands it to QueuesStallAndNotify with the
// context.
void PowerResume(PVOID context) { PowerStep(static_cast<PowerContext *>(context), PeAsyncDone); }

// Holds the remove lock for the length of the call, while the machine takes its own hold for the
// life of the request. Once PowerStep is called the context and the packet belong to the machine,
// so only the returned status may be used.
NTSTATUS PowerDispatch(GenericExtension *pdx, PIRP irp)
{
    RemoveLock *lock = pdx->RemLock;
    if (lock != nullptr) {
        if (const NTSTATUS status = RemoveLockAcquire(lock, irp); !NT_SUCCESS(status)) {
            PoStartNextPowerIrp(irp);
            return GenericCompleteRequest(irp, status);
        }
    }
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    NTSTATUS status;
    switch (stack->MinorFunction) {
    case IRP_MN_QUERY_POWER:
        // While wake is on, a query for a state the device could not wake from is refused before a
        // context exists or queues stall. With SystemWake S3 and DeviceWake D2, hibernation and D3
        // are refused here. Set requests are not checked.
        if (WakeEnabled(pdx) && ((stack->Parameters.Power.Type == SystemPowerState &&
                                  stack->Parameters.Power.State.SystemState > pdx->Devcaps.SystemWake) ||
                                 (stack->Parameters.Power.Type == DevicePowerState &&
                                  stack->Parameters.Power.State.DeviceState > pdx->Devcaps.DeviceWake))) {
            PoStartNextPowerIrp(irp);
            status = GenericCompleteRequest(irp, STATUS_INVALID_DEVICE_STATE);
            break;
        }
        [[fallthrough]];
    case IRP_MN_SET_POWER: {
        auto *ctx = static_cast<PowerContext *>(
            ExAllocatePoolWithTag(NonPagedPool, sizeof(PowerContext), GenericPoolTag));
        if (ctx == nullptr) {
            PoStartNextPowerIrp(irp);
            status = GenericCompleteRequest(irp, STATUS_INSUFFICIENT_RESOURCES);
            break;
        }
        // Zero is what the machine expects to start from: PsInitial, STATUS_SUCCESS and all flags
        // FALSE.
        std::memset(ctx, 0, sizeof *ctx);
        ctx->pdx = pdx;
        ctx->irp = irp;
        ctx->MinorFunction = stack->MinorFunction;
        status = PowerStep(ctx, PeNewRequest);
        break;
    }
    case IRP_MN_WAIT_WAKE:
        IoCopyCurrentIrpStackLocationToNext(irp);
        IoSetCompletionRoutine(irp, WakeIrpDone, pdx, TRUE, TRUE, TRUE);
        PoStartNextPowerIrp(irp);
        status = PoCallDriver(pdx->LowerDeviceObject, irp);
        break;
    default: status = PowerPassDown(pdx, irp); break;
    }
    if (lock != nullptr)
        RemoveLockRelease(lock, irp);
    return status;
}

// Enable and disable store the choice and then go through WakeReevaluate, which sends a request or
// withdraws one as the choice demands. Without wake states in the capabilities every action is
// refused and the stored choice stays untouched.
NTSTATUS WakeControl(GenericExtension *pdx, ULONG action)
{
    if (pdx->Devcaps.SystemWake == PowerSystemUnspecified || pdx->Devcaps.DeviceWake == PowerDeviceUnspecified)
        return STATUS_INVALID_DEVICE_REQUEST;
    switch (action) {
    case WakeEnable:
    case WakeDisable: SetWakeEnabled(pdx, action == WakeEnable); return WakeControl(pdx, WakeReevaluate);
    case WakeReevaluate: {
        if (!WakeEnabled(pdx))
            return WakeControl(pdx, WakeWithdraw);
        // The exchange lets one caller at a time through, so a single wait-wake request is
        // outstanding. It is reset by WakeRequestDone, or below if the request could not be made.
        if (InterlockedExchange(&pdx->WwOutstanding, 1) != 0)
            return STATUS_SUCCESS;
        // Must be 0 before the new request goes out: a 1 left from the last withdrawal would make
        // the first side to arrive believe it was the second.
        InterlockedExchange(&pdx->WwCancelled, 0);
        POWER_STATE state;
        state.SystemState = pdx->Devcaps.SystemWake;
        // The platform fills the pointer before the request goes out.
        const NTSTATUS status = PoRequestPowerIrp(pdx->Pdo, IRP_MN_WAIT_WAKE, state, WakeRequestDone, pdx,
                                                  &pdx->WaitWakeIrp);
        if (!NT_SUCCESS(status)) {
            SetWakeEnabled(pdx, FALSE);
            InterlockedExchange(&pdx->WwOutstanding, 0);
            return status;
        }
        // A disable between the check above and the pointer's store found
        // nothing to withdraw, so the request is withdrawn here. The disable
        // clears the choice before it takes the pointer and this side stores
        // the pointer before it reads the choice again: one of the two sees
        // the other, and the exchange of the pointer lets only one cancel.
        if (!WakeEnabled(pdx))
            return WakeControl(pdx, WakeWithdraw);
        return STATUS_SUCCESS;
    }
    case WakeWithdraw: {
        auto *irp = static_cast<PIRP>(
            InterlockedExchangePointer(reinterpret_cast<PVOID volatile *>(&pdx->WaitWakeIrp), nullptr));
        if (irp == nullptr)
            return STATUS_SUCCESS;
        // The packet cannot vanish during this call: the pointer is taken, so WakeIrpDone stops
        // completion unless the flag below is already set. In the usual order completion runs
        // inside IoCancelIrp and sets the flag, the exchange returns 1, and the request is
        // completed here.
        IoCancelIrp(irp);
        if (InterlockedExchange(&pdx->WwCancelled, 1) != 0) {
            PoStartNextPowerIrp(irp);
            IoCompleteRequest(irp, IO_NO_INCREMENT);
        }
        return STATUS_SUCCESS;
    }
    default: return STATUS_INVALID_DEVICE_REQUEST;
    }
}

// With wait set, the caller must be at an IRQL where blocking is allowed. Without it the return
// value only tells whether the request was made, not how it ended.
NTSTATUS RequestDevicePower(GenericExtension *pdx, DEVICE_POWER_STATE state, BOOLEAN wait)
{
    POWER_STATE power;
    power.DeviceState = state;
    if (!wait)
        return PoRequestPowerIrp(pdx->Pdo, IRP_MN_SET_POWER, power, nullptr, nullptr, nullptr);
    DevicePowerWait done;
    KeInitializeEvent(&done.Done, NotificationEvent, FALSE);
    done.Status = STATUS_SUCCESS;
    const NTSTATUS status = PoRequestPowerIrp(pdx->Pdo, IRP_MN_SET_POWER, power, RequestDevicePowerDone, &done,
                                              nullptr);
    // The callback runs only after STATUS_PENDING, so waiting on any other status would never end.
    if (status != STATUS_PENDING)
        return status;
    // The event and the status live on this stack. A KernelMode wait keeps the stack in memory,
    // and having no timeout keeps the frame alive until the callback has written to it.
    KeWaitForSingleObject(&done.Done, Executive, KernelMode, FALSE, nullptr);
    return done.Status;
}

NTSTATUS ReadPowerSettings(GenericExtension *pdx, PowerSettingsRecord *settings)
{
    HANDLE key = nullptr;
    NTSTATUS status = IoOpenDeviceRegistryKey(pdx->Pdo, PLUGPLAY_REGKEY_DEVICE, KEY_ALL_ACCESS, &key);
    if (!NT_SUCCESS(status))
        return status;
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, u"PowerSettings");
    ULONG size = 0;
    // Called without a buffer just to learn the size, so an error status is expected here. A
    // missing value leaves size at 0.
    status = ZwQueryValueKey(key, &name, KeyValuePartialInformation, nullptr, 0, &size);
    if (status == STATUS_OBJECT_NAME_NOT_FOUND || size == 0) {
        ZwClose(key);
        return status;
    }
    // offsetof rather than sizeof, because the structure ends in a one-byte array plus padding.
    // The header is 12 bytes, so the only size accepted is 12 + 8 = 20.
    constexpr ULONG header = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
    constexpr ULONG wanted = 2 * sizeof(ULONG);
    // Two 32-bit times in raw bytes: any other size or type is malformed
    // and leaves the defaults, without reading (or allocating) what it holds.
    if (size != header + wanted) {
        ZwClose(key);
        return STATUS_UNSUCCESSFUL;
    }
    auto *info = static_cast<PKEY_VALUE_PARTIAL_INFORMATION>(ExAllocatePoolWithTag(PagedPool, size, GenericPoolTag));
    if (info == nullptr) {
        ZwClose(key);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    status = ZwQueryValueKey(key, &name, KeyValuePartialInformation, info, size, &size);
    if (NT_SUCCESS(status)) {
        // The value may have changed since its size was read, so type and length are checked again
        // on the data actually returned.
        if (info->Type == REG_BINARY && info->DataLength == wanted) {
            // The eight bytes 30 0 0 0 60 0 0 0 give a conservation time of 30 and a performance
            // time of 60. On failure the settings keep what the caller put in them.
            std::memcpy(&settings->ConservationIdleTime, info->Data, sizeof(ULONG));
            std::memcpy(&settings->PerformanceIdleTime, info->Data + sizeof(ULONG), sizeof(ULONG));
        } else {
            status = STATUS_UNSUCCESSFUL;
        }
    }
    ExFreePoolWithTag(info, GenericPoolTag);
    ZwClose(key);
    return status;
}

// The result of WakeControl is dropped, so a device that cannot wake is not treated as an error.
void ApplyPowerSettings(GenericExtension *pdx, const PowerSettingsRecord *settings)
{
    if (pdx->Options & OptionIdleDetection)
        RegisterIdleDetection(pdx, settings->ConservationIdleTime, settings->PerformanceIdleTime, PowerDeviceD3);
    WakeControl(pdx, settings->Wake ? WakeEnable : WakeDisable);
}

// IdleCount is the platform's counter for this device and may be null if nothing was registered.
PULONG RegisterIdleDetection(GenericExtension *pdx, ULONG conservation, ULONG performance, DEVICE_POWER_STATE state)
{
    pdx->CtoIdle = conservation;
    pdx->PtoIdle = performance;
    pdx->IdleState = state;
    pdx->IdleCount = PoRegisterDeviceForIdleDetection(pdx->Pdo, conservation, performance, state);
    return pdx->IdleCount;
}
