// Plug and Play for the generic layer. States and requests:
//
//   state                request                   next state and effect
//   any                  start, all succeed        DeviceWorking; queues allowed and restarted; interfaces on
//   any                  start fails               unchanged; the request fails
//   DeviceWorking        query stop allowed        DevicePendingStop; queues stalled, current requests waited for
//   DeviceWorking        query stop refused        unchanged; STATUS_UNSUCCESSFUL
//   DevicePendingStop    cancel stop               DeviceWorking; queues restarted
//   DevicePendingStop    stop                      DeviceStopped; stop routine; queues stay stalled
//   other                stop                      DeviceStopped; queues aborted; stop routine
//   DeviceWorking        query remove allowed      DevicePendingRemove; queues stalled, requests waited for
//   DeviceWorking        query remove refused      unchanged; STATUS_DEVICE_BUSY or STATUS_UNSUCCESSFUL
//   other                query remove              DevicePendingRemove
//   DevicePendingRemove  cancel remove             the state before; queues restarted if DeviceWorking
//   any                  surprise removal          DeviceSurpriseRemoved; queues aborted; interfaces off; stop routine
//   any                  remove                    DeviceRemoved; queues aborted; interfaces gone; stop routine;
//                                                  all references waited for; remove routine

#include <iterator>

#include "idcard/driver/generic.h"
#include "idcard/driver/generic_internal.h"

namespace {

using Handler = NTSTATUS (*)(GenericExtension *pdx, PIRP irp);

NTSTATUS PassDownAndWaitDone(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

void StopDeviceCommon(GenericExtension *pdx)
{
    WakeControl(pdx, WakeWithdraw);
    const BOOLEAN wasStarted = pdx->Started;
    pdx->Started = FALSE;
    pdx->StopDevice(pdx->DeviceObject, wasStarted);
}

void CallRemoveRoutine(GenericExtension *pdx) { pdx->RemoveDevice(pdx->DeviceObject); }

BOOLEAN HoldsSystemFiles(const GenericExtension *pdx)
{
    return pdx->NPagingFiles != 0 || pdx->NDumpFiles != 0 || pdx->NHibernateFiles != 0;
}

BOOLEAN CanStopDevice(GenericExtension *pdx)
{
    if (HoldsSystemFiles(pdx))
        return FALSE;
    return pdx->OkayToStop == nullptr || pdx->OkayToStop(pdx->DeviceObject);
}

BOOLEAN CanRemoveDevice(GenericExtension *pdx)
{
    if (HoldsSystemFiles(pdx))
        return FALSE;
    return pdx->OkayToRemove == nullptr || pdx->OkayToRemove(pdx->DeviceObject);
}

PCM_PARTIAL_RESOURCE_LIST PartialList(PCM_RESOURCE_LIST list)
{
    return list != nullptr && list->Count > 0 ? &list->List[0].PartialResourceList : nullptr;
}

NTSTATUS PnpStartDevice(GenericExtension *pdx, PIRP irp)
{
    irp->IoStatus.Status = STATUS_SUCCESS;
    NTSTATUS status = PassDownAndWait(pdx, irp);
    if (NT_SUCCESS(status)) {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        status = pdx->StartDevice(pdx->DeviceObject, PartialList(stack->Parameters.StartDevice.AllocatedResources),
                                  PartialList(stack->Parameters.StartDevice.AllocatedResourcesTranslated));
    }
    if (NT_SUCCESS(status)) {
        pdx->Started = TRUE;
        // Every field set before use: nothing in the registry names a wake
        // choice, so a start keeps the one the device has.
        PowerSettingsRecord settings{0, 0, GenericWakeEnabled(pdx)};
        if (NT_SUCCESS(ReadPowerSettings(pdx, &settings)))
            ApplyPowerSettings(pdx, &settings);
        InterfacesSetState(pdx, TRUE);
        pdx->State = DeviceWorking;
        QueuesAllow(pdx);
        QueuesRestart(pdx);
        WakeControl(pdx, WakeReevaluate);
    }
    return GenericCompleteRequest(irp, status);
}

NTSTATUS PnpQueryStop(GenericExtension *pdx, PIRP irp)
{
    irp->IoStatus.Status = STATUS_SUCCESS;
    if (pdx->State == DeviceWorking) {
        if (!CanStopDevice(pdx))
            return GenericCompleteRequest(irp, STATUS_UNSUCCESSFUL);
        QueuesStall(pdx);
        QueuesWaitCurrent(pdx);
        pdx->State = DevicePendingStop;
    }
    return PassDown(pdx, irp);
}

// A cancelled query stop or remove: the device below hears it first, and
// once it has, the device goes back from the pending state (working, or
// the state before the query) and its queues run again if it works.
NTSTATUS CancelPending(GenericExtension *pdx, PIRP irp, ULONG pending, bool backToPrevious)
{
    irp->IoStatus.Status = STATUS_SUCCESS;
    if (pdx->State != pending)
        return PassDown(pdx, irp);
    const NTSTATUS status = PassDownAndWait(pdx, irp);
    if (NT_SUCCESS(status)) {
        pdx->State = backToPrevious ? pdx->PrevState : DeviceWorking;
        if (pdx->State == DeviceWorking)
            QueuesRestart(pdx);
    }
    return GenericCompleteRequest(irp, status);
}

NTSTATUS PnpCancelStop(GenericExtension *pdx, PIRP irp) { return CancelPending(pdx, irp, DevicePendingStop, false); }

NTSTATUS PnpStopDevice(GenericExtension *pdx, PIRP irp)
{
    irp->IoStatus.Status = STATUS_SUCCESS;
    if (pdx->State != DevicePendingStop) {
        QueuesAbort(pdx, STATUS_DELETE_PENDING);
        PendingListAbort(pdx, STATUS_DELETE_PENDING);
    }
    StopDeviceCommon(pdx);
    pdx->State = DeviceStopped;
    return PassDown(pdx, irp);
}

NTSTATUS PnpQueryRemove(GenericExtension *pdx, PIRP irp)
{
    irp->IoStatus.Status = STATUS_SUCCESS;
    if (pdx->State == DeviceWorking) {
        if (GenericBefore110() && pdx->DeviceObject->ReferenceCount != 0)
            return GenericCompleteRequest(irp, STATUS_DEVICE_BUSY);
        if (!CanRemoveDevice(pdx))
            return GenericCompleteRequest(irp, STATUS_UNSUCCESSFUL);
        QueuesStall(pdx);
        QueuesWaitCurrent(pdx);
    }
    pdx->PrevState = pdx->State;
    pdx->State = DevicePendingRemove;
    return PassDown(pdx, irp);
}

NTSTATUS PnpCancelRemove(GenericExtension *pdx, PIRP irp) { return CancelPending(pdx, irp, DevicePendingRemove, true); }

NTSTATUS PnpSurpriseRemoval(GenericExtension *pdx, PIRP irp)
{
    irp->IoStatus.Status = STATUS_SUCCESS;
    QueuesAbort(pdx, STATUS_DELETE_PENDING);
    PendingListAbort(pdx, STATUS_DELETE_PENDING);
    pdx->State = DeviceSurpriseRemoved;
    InterfacesSetState(pdx, FALSE);
    StopDeviceCommon(pdx);
    return PassDown(pdx, irp);
}

NTSTATUS PnpRemoveDevice(GenericExtension *pdx, PIRP irp)
{
    irp->IoStatus.Status = STATUS_SUCCESS;
    QueuesAbort(pdx, STATUS_DELETE_PENDING);
    PendingListAbort(pdx, STATUS_DELETE_PENDING);
    InterfacesDeregisterAll(pdx);
    StopDeviceCommon(pdx);
    pdx->State = DeviceRemoved;
    RemoveLock *lock = pdx->RemLock;
    const NTSTATUS status = PassDown(pdx, irp);
    if (lock != nullptr)
        RemoveLockReleaseAndWait(lock, irp);
    // The remove routine deletes the device object that holds this record,
    // so the queue table goes first (a second free is a no-op).
    QueueTableFree(pdx);
    CallRemoveRoutine(pdx);
    return status;
}

NTSTATUS PnpQueryCapabilities(GenericExtension *pdx, PIRP irp)
{
    DEVICE_CAPABILITIES *caps = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceCapabilities.Capabilities;
    if (caps->Version < 1)
        return PassDown(pdx, irp);
    const NTSTATUS status = PassDownAndWait(pdx, irp);
    if (NT_SUCCESS(status)) {
        if (pdx->Options & OptionSurpriseRemovalOk)
            caps->SurpriseRemovalOK = TRUE;
        pdx->Devcaps = *caps;
    }
    return GenericCompleteRequest(irp, status);
}

NTSTATUS PnpQueryDeviceState(GenericExtension *pdx, PIRP irp)
{
    const auto changed = static_cast<ULONG>(InterlockedExchange(&pdx->PnpStateChanged, 0));
    if (changed != 0) {
        irp->IoStatus.Status = STATUS_SUCCESS;
        const auto flags = static_cast<ULONG>(InterlockedCompareExchange(&pdx->PnpState, 0, 0));
        irp->IoStatus.Information = (irp->IoStatus.Information & ~static_cast<ULONG_PTR>(changed)) | (flags & changed);
    }
    return PassDown(pdx, irp);
}

NTSTATUS PnpUsageNotificationDone(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto *pdx = static_cast<GenericExtension *>(context);
    if (irp->PendingReturned)
        IoMarkIrpPending(irp);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const BOOLEAN inPath = stack->Parameters.UsageNotification.InPath;
    const DEVICE_USAGE_NOTIFICATION_TYPE type = stack->Parameters.UsageNotification.Type;
    LONG *counter = type == DeviceUsageTypePaging        ? &pdx->NPagingFiles
                    : type == DeviceUsageTypeHibernation ? &pdx->NHibernateFiles
                    : type == DeviceUsageTypeDumpFile    ? &pdx->NDumpFiles
                                                         : nullptr;
    const bool inrush = (pdx->DeviceObject->Flags & DO_POWER_INRUSH) != 0;
    if (!NT_SUCCESS(irp->IoStatus.Status)) {
        if (counter != nullptr)
            AdjustUsageCount(pdx, !inPath, counter);
        if (type == DeviceUsageTypePaging) {
            if (pdx->NPagingFiles != 0)
                pdx->DeviceObject->Flags &= ~DO_POWER_PAGABLE;
            else if (!inrush)
                pdx->DeviceObject->Flags |= DO_POWER_PAGABLE;
        }
    } else if (pdx->NPagingFiles != 0) {
        pdx->DeviceObject->Flags &= ~DO_POWER_PAGABLE;
    }
    if (type == DeviceUsageTypePaging)
        KeSetEvent(&pdx->PagingPathEvent, IO_NO_INCREMENT, FALSE);
    return STATUS_SUCCESS;
}

NTSTATUS PnpUsageNotification(GenericExtension *pdx, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const BOOLEAN inPath = stack->Parameters.UsageNotification.InPath;
    switch (stack->Parameters.UsageNotification.Type) {
    case DeviceUsageTypePaging:
        if (!(pdx->Options & OptionPagingFile))
            return GenericCompleteRequest(irp, STATUS_UNSUCCESSFUL);
        if (inPath && pdx->State != DeviceWorking)
            return GenericCompleteRequest(irp, STATUS_DEVICE_NOT_READY);
        KeWaitForSingleObject(&pdx->PagingPathEvent, Executive, KernelMode, FALSE, nullptr);
        AdjustUsageCount(pdx, inPath, &pdx->NPagingFiles);
        if (pdx->NPagingFiles == 0 && !(pdx->DeviceObject->Flags & DO_POWER_INRUSH))
            pdx->DeviceObject->Flags |= DO_POWER_PAGABLE;
        irp->IoStatus.Status = STATUS_SUCCESS;
        break;
    case DeviceUsageTypeHibernation:
        if (!(pdx->Options & OptionHibernationFile))
            return GenericCompleteRequest(irp, STATUS_UNSUCCESSFUL);
        AdjustUsageCount(pdx, inPath, &pdx->NHibernateFiles);
        irp->IoStatus.Status = STATUS_SUCCESS;
        break;
    case DeviceUsageTypeDumpFile:
        if (!(pdx->Options & OptionDumpFile))
            return GenericCompleteRequest(irp, STATUS_UNSUCCESSFUL);
        AdjustUsageCount(pdx, inPath, &pdx->NDumpFiles);
        irp->IoStatus.Status = STATUS_SUCCESS;
        break;
    default: break;
    }
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, PnpUsageNotificationDone, pdx, TRUE, TRUE, TRUE);
    return IoCallDriver(pdx->LowerDeviceObject, irp);
}

// Minor codes 0 to 23; the others, and the gaps, are passed down.
constexpr Handler handlers[] = {
    PnpStartDevice,
    PnpQueryRemove,
    PnpRemoveDevice,
    PnpCancelRemove,
    PnpStopDevice,
    PnpQueryStop,
    PnpCancelStop,
    nullptr,
    nullptr,
    PnpQueryCapabilities,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    PnpQueryDeviceState,
    nullptr,
    PnpUsageNotification,
    PnpSurpriseRemoval,
};
static_assert(std::size(handlers) == 24);

} // namespace

NTSTATUS PnpDispatch(GenericExtension *pdx, PIRP irp)
{
    RemoveLock *lock = pdx->RemLock;
    if (lock != nullptr) {
        if (const NTSTATUS status = RemoveLockAcquire(lock, irp); !NT_SUCCESS(status))
            return GenericCompleteRequest(irp, status);
    }
    const UCHAR minor = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
    const Handler handler = minor < std::size(handlers) ? handlers[minor] : nullptr;
    const NTSTATUS status = handler != nullptr ? handler(pdx, irp) : PassDown(pdx, irp);
    // The remove handler has released its own reference; the device may be gone.
    if (lock != nullptr && minor != IRP_MN_REMOVE_DEVICE)
        RemoveLockRelease(lock, irp);
    return status;
}

NTSTATUS PassDown(GenericExtension *pdx, PIRP irp)
{
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(pdx->LowerDeviceObject, irp);
}

NTSTATUS PassDownAndWait(GenericExtension *pdx, PIRP irp)
{
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, PassDownAndWaitDone, &done, TRUE, TRUE, TRUE);
    IoCallDriver(pdx->LowerDeviceObject, irp);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    return irp->IoStatus.Status;
}

void SetPnpDeviceState(GenericExtension *pdx, ULONG flags)
{
    const auto previous = static_cast<ULONG>(InterlockedExchange(&pdx->PnpState, static_cast<LONG>(flags)));
    InterlockedOr(&pdx->PnpStateChanged, static_cast<LONG>(previous ^ flags));
    IoInvalidateDeviceState(pdx->Pdo);
}

void AdjustUsageCount(GenericExtension *pdx, BOOLEAN inPath, LONG *counter)
{
    if (inPath)
        InterlockedIncrement(counter);
    else
        InterlockedDecrement(counter);
    const LONG sum = pdx->NPagingFiles + pdx->NDumpFiles + pdx->NHibernateFiles;
    if (sum == 0) {
        if (pdx->CtoIdle != 0 && pdx->PtoIdle != 0)
            RegisterIdleDetection(pdx, pdx->CtoIdle, pdx->PtoIdle, pdx->IdleState);
        SetPnpDeviceState(pdx, 0);
    } else if (sum == 1 && inPath) {
        // Stopped without forgetting the saved times, which come back once
        // the last such file has left.
        pdx->IdleCount = PoRegisterDeviceForIdleDetection(pdx->Pdo, 0, 0, pdx->IdleState);
        SetPnpDeviceState(pdx, PNP_DEVICE_NOT_DISABLEABLE);
    }
}
