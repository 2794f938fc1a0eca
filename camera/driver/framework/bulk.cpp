// Bulk and interrupt transfers requested through the interface: chunks of
// whole packets, a bounce buffer for reads shorter than a packet, the
// same read posted again after each completion when asked, the still
// event after an interrupt read, and cancels that wait for the bus.

#include <cstring>

#include "records.h"

namespace camframe {

namespace {

struct Transfer {
    ULONG Signature;
    Device *Dev;
    ULONG Pipe;
    PURB Urb;
    PIRP Irp;
    PUCHAR Bounce; // 2 x the pipe's packet
    PUCHAR Buffer; // the caller's
    ULONG Length;
    ULONG Remaining;
    ULONG Chunk;
    ULONG Total;
    PUCHAR Position;
    BOOLEAN Bounced;
    KEVENT CancelEvent;
    LONG CancelWaiting;
    CAMFRAME_COMPLETION Completion;
    PVOID Context;
    BOOLEAN Repost;
    BOOLEAN Event;
};

// The pending transfer of each pipe, under the pipe-table lock.
struct PipeSlots {
    KSPIN_LOCK Lock;
    Transfer *Pending[32];
};

PipeSlots &slotsOf(Device *dev) { return *static_cast<PipeSlots *>(dev->Bulk); }

ULONG maxTransfer(Device *dev, ULONG pipe) { return dev->Interface->Pipes[pipe].MaximumTransferSize; }

void prepareChunk(Transfer *t)
{
    const Pipe &p = t->Dev->Pipes[t->Pipe];
    const ULONG packet = std::max<ULONG>(p.MaximumPacketSize, 1);
    t->Chunk = std::min(t->Remaining, maxTransfer(t->Dev, t->Pipe));
    t->Bounced = FALSE;
    if (p.Direction == 1) {
        if (t->Chunk < packet) {
            t->Bounced = TRUE;
            t->Chunk = packet;
        }
        t->Chunk -= t->Chunk % packet;
    }
    UsbBuildInterruptOrBulkTransferRequest(
        t->Urb, sizeof(URB_BULK_OR_INTERRUPT_TRANSFER), pipeHandle(t->Dev, static_cast<LONG>(t->Pipe)),
        t->Bounced ? t->Bounce : t->Position, nullptr, t->Chunk,
        USBD_SHORT_TRANSFER_OK | (p.Direction == 1 ? USBD_TRANSFER_DIRECTION_IN : 0), nullptr);
}

NTSTATUS completed(PDEVICE_OBJECT, PIRP irp, PVOID context);

NTSTATUS send(Transfer *t)
{
    if (t->Dev->State == deviceReleased)
        return STATUS_DEVICE_DATA_ERROR;
    IoReuseIrp(t->Irp, STATUS_SUCCESS);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(t->Irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = t->Urb;
    IoSetCompletionRoutine(t->Irp, completed, t, TRUE, TRUE, TRUE);
    return IoCallDriver(t->Dev->Bus, t->Irp);
}

void freeTransfer(Transfer *t)
{
    IoFreeIrp(t->Irp);
    ExFreePoolWithTag(t->Urb, poolTagWdm);
    ExFreePoolWithTag(t->Bounce, poolTagWdm);
    ExFreePoolWithTag(t, poolTagWdm);
}

NTSTATUS start(Device *dev, ULONG pipe, PVOID buffer, ULONG length, CAMFRAME_COMPLETION completion, PVOID context,
               BOOLEAN repost, BOOLEAN event);

void finish(Transfer *t, NTSTATUS status)
{
    PipeSlots &slots = slotsOf(t->Dev);
    KIRQL old;
    KeAcquireSpinLock(&slots.Lock, &old);
    // A cancel that took the transfer off its pipe finishes it.
    const bool taken = slots.Pending[t->Pipe] != t;
    if (!taken)
        slots.Pending[t->Pipe] = nullptr;
    KeReleaseSpinLock(&slots.Lock, old);
    if (taken) {
        KeSetEvent(&t->CancelEvent, 0, FALSE);
        return;
    }
    Device *dev = t->Dev;
    const auto again = *t;
    freeTransfer(t);
    if (again.Completion != nullptr)
        again.Completion(dev->Cam, again.Context, status);
    if (NT_SUCCESS(status) && again.Event && (dev->ControlFlags & CAMFRAME_CF_EVENTS) && dev->EventEnables != 0)
        StreamClassDeviceNotification(SignalMultipleDeviceEvents, dev, &ks::eventSetVidCapToSti, 0);
    if (NT_SUCCESS(status) && again.Repost)
        start(dev, again.Pipe, again.Buffer, again.Length, again.Completion, again.Context, TRUE, again.Event);
}

NTSTATUS completed(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto *t = static_cast<Transfer *>(context);
    const NTSTATUS status = irp->IoStatus.Status;
    if (InterlockedExchange(&t->CancelWaiting, 0) != 0) {
        KeSetEvent(&t->CancelEvent, 0, FALSE);
        return STATUS_MORE_PROCESSING_REQUIRED;
    }
    if (!NT_SUCCESS(status)) {
        finish(t, status);
        return STATUS_MORE_PROCESSING_REQUIRED;
    }
    ULONG moved = t->Urb->UrbBulkOrInterruptTransfer.TransferBufferLength;
    const ULONG kept = std::min(moved, t->Remaining);
    if (t->Bounced)
        std::memcpy(t->Position, t->Bounce, kept);
    t->Total += kept;
    t->Position += kept;
    t->Remaining -= kept;
    if (t->Remaining > 0 && moved == t->Chunk) {
        prepareChunk(t);
        if (InterlockedExchange(&t->CancelWaiting, 0) != 0) {
            KeSetEvent(&t->CancelEvent, 0, FALSE);
            return STATUS_MORE_PROCESSING_REQUIRED;
        }
        send(t);
        return STATUS_MORE_PROCESSING_REQUIRED;
    }
    finish(t, STATUS_SUCCESS);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS start(Device *dev, ULONG pipe, PVOID buffer, ULONG length, CAMFRAME_COMPLETION completion, PVOID context,
               BOOLEAN repost, BOOLEAN event)
{
    auto *t = static_cast<Transfer *>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Transfer), poolTagWdm));
    if (t == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memset(t, 0, sizeof *t);
    const ULONG packet = std::max<ULONG>(dev->Pipes[pipe].MaximumPacketSize, 1);
    t->Urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, sizeof(URB), poolTagWdm));
    t->Bounce = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, 2 * packet, poolTagWdm));
    t->Irp = IoAllocateIrp(dev->Bus->StackSize, FALSE);
    if (t->Urb == nullptr || t->Bounce == nullptr || t->Irp == nullptr) {
        if (t->Irp != nullptr)
            IoFreeIrp(t->Irp);
        if (t->Urb != nullptr)
            ExFreePoolWithTag(t->Urb, poolTagWdm);
        if (t->Bounce != nullptr)
            ExFreePoolWithTag(t->Bounce, poolTagWdm);
        ExFreePoolWithTag(t, poolTagWdm);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    *t = {signatureTransfer,
          dev,
          pipe,
          t->Urb,
          t->Irp,
          t->Bounce,
          static_cast<PUCHAR>(buffer),
          length,
          length,
          0,
          0,
          static_cast<PUCHAR>(buffer),
          FALSE,
          {},
          0,
          completion,
          context,
          repost,
          event};
    KeInitializeEvent(&t->CancelEvent, NotificationEvent, FALSE);
    prepareChunk(t);
    PipeSlots &slots = slotsOf(dev);
    KIRQL old;
    KeAcquireSpinLock(&slots.Lock, &old);
    const bool busy = slots.Pending[pipe] != nullptr;
    if (!busy)
        slots.Pending[pipe] = t;
    KeReleaseSpinLock(&slots.Lock, old);
    if (busy) {
        freeTransfer(t);
        return STATUS_INVALID_PARAMETER;
    }
    return send(t) == STATUS_PENDING ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

// Below dispatch level at once, else from the delayed queue.
NTSTATUS startOrDefer(Device *dev, ULONG pipe, PVOID buffer, ULONG length, CAMFRAME_COMPLETION completion,
                      PVOID context, BOOLEAN repost, BOOLEAN event)
{
    if (KeGetCurrentIrql() < DISPATCH_LEVEL)
        return start(dev, pipe, buffer, length, completion, context, repost, event);
    struct Deferred {
        WORK_QUEUE_ITEM Item;
        Device *Dev;
        ULONG Pipe;
        PVOID Buffer;
        ULONG Length;
        CAMFRAME_COMPLETION Completion;
        PVOID Context;
        BOOLEAN Repost, Event;
    };
    auto *d = static_cast<Deferred *>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Deferred), poolTagWdm));
    if (d == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    *d = {{}, dev, pipe, buffer, length, completion, context, repost, event};
    ExInitializeWorkItem(
        &d->Item,
        [](PVOID p) {
            auto *w = static_cast<Deferred *>(p);
            const NTSTATUS s = start(w->Dev, w->Pipe, w->Buffer, w->Length, w->Completion, w->Context, w->Repost,
                                     w->Event);
            if (!NT_SUCCESS(s) && w->Completion != nullptr)
                w->Completion(w->Dev->Cam, w->Context, s);
            ExFreePoolWithTag(w, poolTagWdm);
        },
        d);
    ExQueueWorkItem(&d->Item, DelayedWorkQueue);
    return STATUS_PENDING;
}

bool pendingOn(Device *dev, ULONG pipe)
{
    PipeSlots &slots = slotsOf(dev);
    KIRQL old;
    KeAcquireSpinLock(&slots.Lock, &old);
    const bool pending = slots.Pending[pipe] != nullptr;
    KeReleaseSpinLock(&slots.Lock, old);
    return pending;
}

} // namespace

PVOID allocatePipeSlots()
{
    auto *slots = static_cast<PipeSlots *>(ExAllocatePoolWithTag(NonPagedPool, sizeof(PipeSlots), poolTagWdm));
    if (slots != nullptr) {
        std::memset(slots, 0, sizeof *slots);
        KeInitializeSpinLock(&slots->Lock);
    }
    return slots;
}

NTSTATUS readInterruptPipe(PVOID cam, ULONG pipe, PVOID buffer, ULONG length, CAMFRAME_COMPLETION completion,
                           PVOID context, BOOLEAN repost)
{
    Device *dev = deviceOf(cam);
    if (isSet(dev->Removed))
        return STATUS_FILE_CLOSED;
    if (pipe >= dev->PipeCount || pipe >= 32 || dev->Pipes[pipe].TransferType != UsbdPipeTypeInterrupt ||
        buffer == nullptr || pendingOn(dev, pipe))
        return STATUS_INVALID_PARAMETER;
    return startOrDefer(dev, pipe, buffer, length, completion, context, repost, TRUE);
}

NTSTATUS bulkTransfer(PVOID cam, ULONG pipe, PVOID buffer, ULONG length, CAMFRAME_COMPLETION completion, PVOID context)
{
    Device *dev = deviceOf(cam);
    if (isSet(dev->Removed))
        return STATUS_FILE_CLOSED;
    // A bulk still read without a buffer is not offered: the still stream
    // here is fed from the video pipe.
    if (pipe >= dev->PipeCount || pipe >= 32 || dev->Pipes[pipe].TransferType != UsbdPipeTypeBulk ||
        buffer == nullptr || pendingOn(dev, pipe))
        return STATUS_INVALID_PARAMETER;
    return startOrDefer(dev, pipe, buffer, length, completion, context, FALSE, FALSE);
}

namespace {

// Takes the pipe's pending transfer back from the bus and finishes it as
// cancelled.
void cancelPending(Device *dev, ULONG pipe)
{
    PipeSlots &slots = slotsOf(dev);
    KIRQL old;
    KeAcquireSpinLock(&slots.Lock, &old);
    Transfer *t = slots.Pending[pipe];
    if (t != nullptr) {
        slots.Pending[pipe] = nullptr;
        KeResetEvent(&t->CancelEvent);
        InterlockedExchange(&t->CancelWaiting, 1);
    }
    KeReleaseSpinLock(&slots.Lock, old);
    if (t == nullptr)
        return;
    IoCancelIrp(t->Irp);
    KeWaitForSingleObject(&t->CancelEvent, Executive, KernelMode, FALSE, nullptr);
    const auto done = *t;
    freeTransfer(t);
    if (done.Completion != nullptr)
        done.Completion(dev->Cam, done.Context, STATUS_CANCELLED);
}

} // namespace

NTSTATUS cancelBulkTransfer(PVOID cam, ULONG pipe)
{
    Device *dev = deviceOf(cam);
    if (pipe >= dev->PipeCount || pipe >= 32)
        return STATUS_INVALID_PARAMETER;
    if (!pendingOn(dev, pipe))
        return STATUS_SUCCESS;
    if (dev->Pipes[pipe].TransferType != UsbdPipeTypeBulk || KeGetCurrentIrql() >= DISPATCH_LEVEL)
        return STATUS_INVALID_PARAMETER;
    cancelPending(dev, pipe);
    return STATUS_SUCCESS;
}

void cancelAllTransfers(Device *dev)
{
    if (dev->Bulk == nullptr)
        return;
    for (ULONG pipe = 0; pipe < dev->PipeCount && pipe < 32; ++pipe)
        cancelPending(dev, pipe);
}

} // namespace camframe
