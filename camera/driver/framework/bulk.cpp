// Bulk and interrupt transfers requested through the interface: chunks of
// whole packets, a bounce buffer for reads shorter than a packet, the
// same read posted again after each completion when asked, the still
// event after an interrupt read, and cancels that wait for the bus. A
// transfer may belong to a channel: a still read filled on a bulk pipe,
// or a write request on the bulk OUT pipe; its end completes that request.
// Around a change of setting every pending transfer is parked and posted
// again.

#include <cstring>

#include "camera/driver/framework/records.h"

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
    // With a channel: the still read it fills, or the write request.
    Channel *Chan;
    Read *Still;
    PHW_STREAM_REQUEST_BLOCK Write;
};

// What a transfer is asked to do, kept to start it again.
struct Order {
    ULONG Pipe;
    PVOID Buffer;
    ULONG Length;
    CAMFRAME_COMPLETION Completion;
    PVOID Context;
    BOOLEAN Repost, Event;
    Channel *Chan;
    Read *Still;
    PHW_STREAM_REQUEST_BLOCK Write;
};

Order OrderOf(const Transfer &t)
{
    return {t.Pipe, t.Buffer, t.Length, t.Completion, t.Context, t.Repost, t.Event, t.Chan, t.Still, t.Write};
}

// The pending and the parked transfer of each pipe, under the pipe-table
// lock.
struct PipeSlots {
    KSPIN_LOCK Lock;
    Transfer *Pending[32];
    Transfer *Parked[32];
};

PipeSlots &SlotsOf(Device *dev) { return *static_cast<PipeSlots *>(dev->Bulk); }

ULONG MaxTransfer(Device *dev, ULONG pipe) { return dev->Interface->Pipes[pipe].MaximumTransferSize; }

void PrepareChunk(Transfer *t)
{
    const Pipe &p = t->Dev->Pipes[t->Pipe];
    const ULONG packet = std::max<ULONG>(p.MaximumPacketSize, 1);
    t->Chunk = std::min(t->Remaining, MaxTransfer(t->Dev, t->Pipe));
    t->Bounced = FALSE;
    if (p.Direction == 1) {
        if (t->Chunk < packet) {
            t->Bounced = TRUE;
            t->Chunk = packet;
        }
        t->Chunk -= t->Chunk % packet;
    }
    UsbBuildInterruptOrBulkTransferRequest(
        t->Urb, sizeof(URB_BULK_OR_INTERRUPT_TRANSFER), PipeHandle(t->Dev, static_cast<LONG>(t->Pipe)),
        t->Bounced ? t->Bounce : t->Position, nullptr, t->Chunk,
        USBD_SHORT_TRANSFER_OK | (p.Direction == 1 ? USBD_TRANSFER_DIRECTION_IN : 0), nullptr);
}

NTSTATUS Completed(PDEVICE_OBJECT, PIRP irp, PVOID context);

NTSTATUS Send(Transfer *t)
{
    if (t->Dev->State == DeviceReleased)
        return STATUS_DEVICE_DATA_ERROR;
    IoReuseIrp(t->Irp, STATUS_SUCCESS);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(t->Irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = t->Urb;
    IoSetCompletionRoutine(t->Irp, Completed, t, TRUE, TRUE, TRUE);
    return IoCallDriver(t->Dev->Bus, t->Irp);
}

void FreeTransfer(Transfer *t)
{
    IoFreeIrp(t->Irp);
    ExFreePoolWithTag(t->Urb, PoolTagWdm);
    ExFreePoolWithTag(t->Bounce, PoolTagWdm);
    ExFreePoolWithTag(t, PoolTagWdm);
}

NTSTATUS Start(Device *dev, const Order &order);

struct StillWork {
    Channel *Chan;
    Read *Still;
    NTSTATUS Status;
    ULONG Total;
};

// The end of a still read filled on a bulk pipe, at passive level under
// the channel's worker lock: the camera converts the frame (or drops its
// state for a cancelled one) and the read completes.
void StillWorker(const StillWork &work)
{
    Channel *chan = work.Chan;
    Read *read = work.Still;
    Device *dev = chan->Dev;
    KeWaitForSingleObject(&chan->WorkerLock, Executive, KernelMode, FALSE, nullptr);
    HeaderOf(read)->OptionsFlags = 0;
    NTSTATUS status = work.Status;
    ULONG returned = NT_SUCCESS(status) ? work.Total : 0;
    if (!chan->Direct && NT_SUCCESS(status))
        status = ConvertFrame(chan, read, 0, work.Total, returned);
    else if (!chan->Direct && status == STATUS_CANCELLED)
        dev->Callbacks.OnRawFrame(dev->Bus, dev->Cam, FrameContextOf(read), nullptr, 0, nullptr, 0, 0, &returned, 0,
                                  chan->Stream);
    CompleteRead(chan, read, status, NT_SUCCESS(status) ? returned : 0);
    KeReleaseSemaphore(&chan->WorkerLock, 0, 1, FALSE);
}

void CompleteWrite(PHW_STREAM_REQUEST_BLOCK srb, NTSTATUS status)
{
    srb->Status = status;
    StreamClassStreamNotification(StreamRequestComplete, srb->StreamObject, srb);
}

// Whoever takes a still read off its channel's current read completes it.
bool TakeCurrent(Channel *chan, const Read *read)
{
    KIRQL old;
    KeAcquireSpinLock(&chan->CurrentLock, &old);
    const bool taken = chan->Current == read;
    if (taken)
        chan->Current = nullptr;
    KeReleaseSpinLock(&chan->CurrentLock, old);
    return taken;
}

// A channel's transfer ended with the status after total bytes.
void FinishForChannel(const Order &order, NTSTATUS status, ULONG total)
{
    if (order.Write != nullptr)
        return CompleteWrite(order.Write, status);
    Channel *chan = order.Chan;
    if (!TakeCurrent(chan, order.Still))
        return;
    if (!QueueChannelWork(chan, StillWork{chan, order.Still, status, total},
                          [](const StillWork &w) { StillWorker(w); }))
        CompleteRead(chan, order.Still, STATUS_INSUFFICIENT_RESOURCES, 0);
}

void Finish(Transfer *t, NTSTATUS status)
{
    PipeSlots &slots = SlotsOf(t->Dev);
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
    const Order again = OrderOf(*t);
    const ULONG total = t->Total;
    FreeTransfer(t);
    if (again.Chan != nullptr)
        return FinishForChannel(again, status, total);
    if (again.Completion != nullptr)
        again.Completion(dev->Cam, again.Context, status);
    if (NT_SUCCESS(status) && again.Event && (dev->ControlFlags & CAMFRAME_CF_EVENTS) && dev->EventEnables != 0)
        StreamClassDeviceNotification(SignalMultipleDeviceEvents, dev, &ks::EventSetVidCapToSti, 0);
    if (NT_SUCCESS(status) && again.Repost)
        Start(dev, again);
}

NTSTATUS Completed(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto *t = static_cast<Transfer *>(context);
    const NTSTATUS status = irp->IoStatus.Status;
    if (InterlockedExchange(&t->CancelWaiting, 0) != 0) {
        KeSetEvent(&t->CancelEvent, 0, FALSE);
        return STATUS_MORE_PROCESSING_REQUIRED;
    }
    if (!NT_SUCCESS(status)) {
        Finish(t, status);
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
        PrepareChunk(t);
        if (InterlockedExchange(&t->CancelWaiting, 0) != 0) {
            KeSetEvent(&t->CancelEvent, 0, FALSE);
            return STATUS_MORE_PROCESSING_REQUIRED;
        }
        Send(t);
        return STATUS_MORE_PROCESSING_REQUIRED;
    }
    Finish(t, STATUS_SUCCESS);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS Start(Device *dev, const Order &order)
{
    auto *t = static_cast<Transfer *>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Transfer), PoolTagWdm));
    if (t == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memset(t, 0, sizeof *t);
    const ULONG packet = std::max<ULONG>(dev->Pipes[order.Pipe].MaximumPacketSize, 1);
    t->Urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, sizeof(URB), PoolTagWdm));
    t->Bounce = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, 2 * packet, PoolTagWdm));
    t->Irp = IoAllocateIrp(dev->Bus->StackSize, FALSE);
    if (t->Urb == nullptr || t->Bounce == nullptr || t->Irp == nullptr) {
        if (t->Irp != nullptr)
            IoFreeIrp(t->Irp);
        if (t->Urb != nullptr)
            ExFreePoolWithTag(t->Urb, PoolTagWdm);
        if (t->Bounce != nullptr)
            ExFreePoolWithTag(t->Bounce, PoolTagWdm);
        ExFreePoolWithTag(t, PoolTagWdm);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    t->Signature = SignatureTransfer;
    t->Dev = dev;
    t->Pipe = order.Pipe;
    t->Buffer = t->Position = static_cast<PUCHAR>(order.Buffer);
    t->Length = t->Remaining = order.Length;
    t->Completion = order.Completion;
    t->Context = order.Context;
    t->Repost = order.Repost;
    t->Event = order.Event;
    t->Chan = order.Chan;
    t->Still = order.Still;
    t->Write = order.Write;
    KeInitializeEvent(&t->CancelEvent, NotificationEvent, FALSE);
    PrepareChunk(t);
    PipeSlots &slots = SlotsOf(dev);
    KIRQL old;
    KeAcquireSpinLock(&slots.Lock, &old);
    const bool busy = slots.Pending[order.Pipe] != nullptr;
    if (!busy)
        slots.Pending[order.Pipe] = t;
    KeReleaseSpinLock(&slots.Lock, old);
    if (busy) {
        FreeTransfer(t);
        return STATUS_INVALID_PARAMETER;
    }
    if (t->Dev->State == DeviceReleased) {
        KeAcquireSpinLock(&slots.Lock, &old);
        slots.Pending[order.Pipe] = nullptr;
        KeReleaseSpinLock(&slots.Lock, old);
        FreeTransfer(t);
        return STATUS_DEVICE_DATA_ERROR;
    }
    // Once sent, the completion routine owns the outcome.
    if (Send(t) != STATUS_PENDING && order.Chan != nullptr)
        InterlockedExchange(&order.Chan->Error, 1);
    return STATUS_SUCCESS;
}

// Below dispatch level at once, else from the delayed queue; a deferred
// start that fails reports to whoever waits for the transfer.
NTSTATUS StartOrDefer(Device *dev, const Order &order)
{
    if (KeGetCurrentIrql() < DISPATCH_LEVEL)
        return Start(dev, order);
    struct Asked {
        Device *Dev;
        Order Transfer;
    };
    const auto later = [](Asked &a) {
        const Order &o = a.Transfer;
        const NTSTATUS s = Start(a.Dev, o);
        if (!NT_SUCCESS(s) && o.Write != nullptr)
            CompleteWrite(o.Write, s);
        else if (!NT_SUCCESS(s) && o.Chan == nullptr && o.Completion != nullptr)
            o.Completion(a.Dev->Cam, o.Context, s);
    };
    return QueueDelayedWork(Asked{dev, order}, later) ? STATUS_PENDING : STATUS_INSUFFICIENT_RESOURCES;
}

} // namespace

bool TransferPending(Device *dev, LONG pipe)
{
    if (pipe < 0 || pipe >= 32)
        return false;
    PipeSlots &slots = SlotsOf(dev);
    KIRQL old;
    KeAcquireSpinLock(&slots.Lock, &old);
    const bool pending = slots.Pending[pipe] != nullptr;
    KeReleaseSpinLock(&slots.Lock, old);
    return pending;
}

PVOID AllocatePipeSlots()
{
    auto *slots = static_cast<PipeSlots *>(ExAllocatePoolWithTag(NonPagedPool, sizeof(PipeSlots), PoolTagWdm));
    if (slots != nullptr) {
        std::memset(slots, 0, sizeof *slots);
        KeInitializeSpinLock(&slots->Lock);
    }
    return slots;
}

NTSTATUS ReadInterruptPipe(PVOID cam, ULONG pipe, PVOID buffer, ULONG length, CAMFRAME_COMPLETION completion,
                           PVOID context, BOOLEAN repost)
{
    Device *dev = DeviceOf(cam);
    if (IsSet(dev->Removed))
        return STATUS_FILE_CLOSED;
    if (pipe >= dev->PipeCount || pipe >= 32 || dev->Pipes[pipe].TransferType != UsbdPipeTypeInterrupt ||
        buffer == nullptr || TransferPending(dev, static_cast<LONG>(pipe)))
        return STATUS_INVALID_PARAMETER;
    return StartOrDefer(dev, {pipe, buffer, length, completion, context, repost, TRUE, nullptr, nullptr, nullptr});
}

namespace {

// The channel whose data pipe is this bulk pipe.
Channel *BulkChannelOf(Device *dev, ULONG pipe)
{
    for (Channel *chan : dev->Channels) {
        if (chan != nullptr && chan->PipeType == 2 && chan->DataPipe == static_cast<LONG>(pipe) && !chan->Virtual)
            return chan;
    }
    return nullptr;
}

// Without a buffer the transfer fills the first waiting read of the
// stream on that pipe, for the frame length the camera gives.
NTSTATUS StartStillRead(Device *dev, ULONG pipe)
{
    Channel *chan = BulkChannelOf(dev, pipe);
    if (chan == nullptr)
        return STATUS_INVALID_PARAMETER;
    PLIST_ENTRY entry = ExInterlockedRemoveHeadList(&chan->Waiting, &chan->WaitingLock);
    if (entry == nullptr)
        return STATUS_INVALID_PARAMETER;
    Read *read = CONTAINING_RECORD(entry, Read, Link);
    KIRQL old;
    KeAcquireSpinLock(&chan->CurrentLock, &old);
    chan->Current = read;
    read->Drop = 0;
    read->WriteOffset = read->PacketCount = read->BytesReceived = 0;
    ULONG length = read->RawBufferSize;
    dev->Callbacks.OnNewFrame(dev->Cam, FrameContextOf(read), chan->Stream, &length);
    read->FrameLength = std::min(length, read->RawBufferSize);
    KeReleaseSpinLock(&chan->CurrentLock, old);
    return StartOrDefer(
        dev, {pipe, read->RawBuffer, read->FrameLength, nullptr, nullptr, FALSE, FALSE, chan, read, nullptr});
}

} // namespace

NTSTATUS BulkTransfer(PVOID cam, ULONG pipe, PVOID buffer, ULONG length, CAMFRAME_COMPLETION completion, PVOID context)
{
    Device *dev = DeviceOf(cam);
    if (IsSet(dev->Removed))
        return STATUS_FILE_CLOSED;
    if (pipe >= dev->PipeCount || pipe >= 32 || dev->Pipes[pipe].TransferType != UsbdPipeTypeBulk ||
        TransferPending(dev, static_cast<LONG>(pipe)))
        return STATUS_INVALID_PARAMETER;
    if (buffer == nullptr)
        return StartStillRead(dev, pipe);
    return StartOrDefer(dev, {pipe, buffer, length, completion, context, FALSE, FALSE, nullptr, nullptr, nullptr});
}

NTSTATUS WriteBulk(Channel *chan, PHW_STREAM_REQUEST_BLOCK srb, PVOID buffer, ULONG length)
{
    Device *dev = chan->Dev;
    if (IsSet(dev->Removed))
        return STATUS_FILE_CLOSED;
    const auto pipe = static_cast<ULONG>(dev->BulkOutPipe);
    if (TransferPending(dev, static_cast<LONG>(pipe)))
        return STATUS_INVALID_PARAMETER;
    return StartOrDefer(dev, {pipe, buffer, length, nullptr, nullptr, FALSE, FALSE, chan, nullptr, srb});
}

namespace {

// Takes the pipe's pending transfer back from the bus and waits until the
// bus gave it back; parking keeps it to be posted again.
// With a read named, only the transfer that fills it is taken.
Transfer *TakeBack(Device *dev, ULONG pipe, bool park, const Read *only = nullptr)
{
    PipeSlots &slots = SlotsOf(dev);
    KIRQL old;
    KeAcquireSpinLock(&slots.Lock, &old);
    Transfer *t = slots.Pending[pipe];
    if (t != nullptr && only != nullptr && t->Still != only)
        t = nullptr;
    if (t != nullptr) {
        slots.Pending[pipe] = nullptr;
        if (park)
            slots.Parked[pipe] = t;
        KeResetEvent(&t->CancelEvent);
        InterlockedExchange(&t->CancelWaiting, 1);
    }
    KeReleaseSpinLock(&slots.Lock, old);
    if (t == nullptr)
        return nullptr;
    IoCancelIrp(t->Irp);
    KeWaitForSingleObject(&t->CancelEvent, Executive, KernelMode, FALSE, nullptr);
    return t;
}

// Takes the pipe's pending transfer back and finishes it as cancelled.
bool CancelPending(Device *dev, ULONG pipe, const Read *only = nullptr)
{
    Transfer *t = TakeBack(dev, pipe, false, only);
    if (t == nullptr)
        return false;
    const Order done = OrderOf(*t);
    FreeTransfer(t);
    if (done.Chan != nullptr)
        FinishForChannel(done, STATUS_CANCELLED, 0);
    else if (done.Completion != nullptr)
        done.Completion(dev->Cam, done.Context, STATUS_CANCELLED);
    return true;
}

// The still read ends cancelled: its transfer taken back, or, when it
// never started one, the read itself.
void EndStill(Channel *chan, Read *read)
{
    const auto pipe = static_cast<ULONG>(chan->DataPipe);
    if (!CancelPending(chan->Dev, pipe, read))
        FinishForChannel({pipe, nullptr, 0, nullptr, nullptr, FALSE, FALSE, chan, read, nullptr}, STATUS_CANCELLED, 0);
}

struct CancelWork {
    Channel *Chan;
    Read *Still;
};

} // namespace

NTSTATUS CancelBulkTransfer(PVOID cam, ULONG pipe)
{
    Device *dev = DeviceOf(cam);
    if (pipe >= dev->PipeCount || pipe >= 32)
        return STATUS_INVALID_PARAMETER;
    if (!TransferPending(dev, static_cast<LONG>(pipe)))
        return STATUS_SUCCESS;
    if (dev->Pipes[pipe].TransferType != UsbdPipeTypeBulk || KeGetCurrentIrql() >= DISPATCH_LEVEL)
        return STATUS_INVALID_PARAMETER;
    CancelPending(dev, pipe);
    return STATUS_SUCCESS;
}

void CancelAllTransfers(Device *dev)
{
    if (dev->Bulk == nullptr)
        return;
    for (ULONG pipe = 0; pipe < dev->PipeCount && pipe < 32; ++pipe)
        CancelPending(dev, pipe);
}

void CancelStillRead(Channel *chan, Read *read)
{
    // Without memory for it the transfer still ends the read when it comes back.
    QueueChannelWork(chan, CancelWork{chan, read}, [](const CancelWork &w) { EndStill(w.Chan, w.Still); });
}

void EndStillRead(Channel *chan)
{
    KIRQL old;
    KeAcquireSpinLock(&chan->CurrentLock, &old);
    Read *read = chan->Current;
    KeReleaseSpinLock(&chan->CurrentLock, old);
    if (read != nullptr)
        EndStill(chan, read);
}

NTSTATUS ParkTransfers(Device *dev)
{
    if (dev->State == DeviceReleased || dev->Bulk == nullptr)
        return STATUS_DEVICE_DATA_ERROR;
    for (ULONG pipe = 0; pipe < dev->PipeCount && pipe < 32; ++pipe)
        TakeBack(dev, pipe, true);
    return STATUS_SUCCESS;
}

void RepostParkedTransfers(Device *dev)
{
    PipeSlots &slots = SlotsOf(dev);
    for (ULONG pipe = 0; pipe < dev->PipeCount && pipe < 32; ++pipe) {
        KIRQL old;
        KeAcquireSpinLock(&slots.Lock, &old);
        Transfer *t = slots.Parked[pipe];
        slots.Parked[pipe] = nullptr;
        KeReleaseSpinLock(&slots.Lock, old);
        if (t == nullptr)
            continue;
        const Order again = OrderOf(*t);
        FreeTransfer(t);
        if (const NTSTATUS status = Start(dev, again); !NT_SUCCESS(status)) {
            if (again.Chan != nullptr)
                FinishForChannel(again, status, 0);
            else if (again.Completion != nullptr)
                again.Completion(dev->Cam, again.Context, status);
        }
    }
}

} // namespace camframe
