// Request queues: one request current at a time, the others waiting in
// arrival order; stalled queues take requests but start none, aborted ones
// refuse them. Cancel routines are set and taken back by atomic exchange;
// whoever takes the routine back owns the request. The cancel spin lock is
// released before the queue lock is taken, never the other way round.

#include "idcard/driver/generic.h"

namespace {

// Hands requests to a start routine one by one: QueueStartPacket starts a request at once or
// appends it to the list, and QueueStartNext, called when the current one has ended, moves the
// next from the list into CurrentIrp. After QueueInit, the list, CurrentIrp, AbortStatus and the
// notify pair are changed under the queue lock. A queue is born stalled, so nothing starts before
// its first QueueRestart. QueuesStallAndNotify stalls a set of queues and leaves a callback that
// QueueStartNext runs as the busy ones end.
PIRP IrpOf(PLIST_ENTRY entry) { return CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry); }

// Stalls change by atomic increments outside the lock; reads are atomic too.
LONG StallCount(RequestQueue *queue) { return InterlockedCompareExchange(&queue->StallCount, 0, 0); }

// Under the queue lock: the next waiting request that can still be started,
// made current. Requests whose cancel routine is running are left to it,
// their entry pointing at itself so that its removal is harmless.
PIRP TakeNext(RequestQueue *queue)
{
    while (StallCount(queue) == 0 && queue->AbortStatus == 0 && !IsListEmpty(&queue->Head)) {
        PLIST_ENTRY entry = RemoveHeadList(&queue->Head);
        PIRP irp = IrpOf(entry);
        // Null means a cancel has already taken the routine, and QueueCancel will want the queue
        // lock next. Starting the request here would let two owners complete it.
        if (IoSetCancelRoutine(irp, nullptr) == nullptr) {
            InitializeListHead(entry);
            continue;
        }
        queue->CurrentIrp = irp;
        return irp;
    }
    return nullptr;
}

// Called with the queue lock held at dispatch level: drops the lock, runs
// the start routine still at dispatch level, then returns to the level.
void StartLocked(RequestQueue *queue, PDEVICE_OBJECT device, PIRP irp, KIRQL previous)
{
    // The lock goes first because a start routine that ends its request at once may call
    // QueueStartNext, which takes the same lock; spin locks are not recursive.
    KeReleaseSpinLockFromDpcLevel(&queue->Lock);
    queue->StartIo(device, irp);
    KeLowerIrql(previous);
}

void CompleteWith(PIRP irp, NTSTATUS status)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    // Completion routines run inside this call, so callers drop the queue lock before it and leave
    // the request alone afterwards.
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

// Shared by the queues that were busy when they were stalled together; Count is how many of them
// still have to end their request.
struct Countdown {
    QueueNotifyRoutine Notify;
    PVOID Context;
    LONG Count;
};

// Stands in as the notify routine of each busy queue. With two busy, the first end takes Count
// from 2 to 1 and returns; the second reaches 0 and passes the notification on.
void QueueNotifyCountdown(PVOID context)
{
    auto *countdown = static_cast<Countdown *>(context);
    if (InterlockedDecrement(&countdown->Count) != 0)
        return;
    // Copied out because the block is freed before the call.
    const QueueNotifyRoutine notify = countdown->Notify;
    PVOID notifyContext = countdown->Context;
    ExFreePoolWithTag(countdown, GenericPoolTag);
    notify(notifyContext);
}

} // namespace

void QueueInit(RequestQueue *queue, QueueStartRoutine startIo)
{
    InitializeListHead(&queue->Head);
    KeInitializeSpinLock(&queue->Lock);
    queue->StartIo = startIo;
    // One stall is already counted, so the first QueueRestart takes it from 1 to 0 and opens the
    // queue.
    queue->StallCount = 1;
    queue->CurrentIrp = nullptr;
    KeInitializeEvent(&queue->IdleEvent, NotificationEvent, FALSE);
    queue->Notify = nullptr;
    queue->NotifyContext = nullptr;
    queue->AbortStatus = STATUS_SUCCESS;
}

// The cancel routine must not be null: a waiting request without one looks to TakeNext as if its
// cancel were running, and would be dropped from the list unstarted.
void QueueStartPacket(RequestQueue *queue, PDEVICE_OBJECT device, PIRP irp, PDRIVER_CANCEL cancel)
{
    KIRQL previous;
    KeAcquireSpinLock(&queue->Lock, &previous);
    if (const NTSTATUS abort = queue->AbortStatus; abort != STATUS_SUCCESS) {
        KeReleaseSpinLock(&queue->Lock, previous);
        CompleteWith(irp, abort);
        return;
    }
    if (queue->CurrentIrp == nullptr && StallCount(queue) == 0) {
        queue->CurrentIrp = irp;
        StartLocked(queue, device, irp, previous);
        return;
    }
    IoSetCancelRoutine(irp, cancel);
    // The routine is set before Cancel is read, since IoCancelIrp sets the flag before it takes
    // the routine; one side thus sees the other. If the routine is already gone, the request is
    // still inserted, because QueueCancel is waiting for this lock and will unlink it.
    if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr) {
        KeReleaseSpinLock(&queue->Lock, previous);
        CompleteWith(irp, STATUS_CANCELLED);
        return;
    }
    InsertTailList(&queue->Head, &irp->Tail.Overlay.ListEntry);
    KeReleaseSpinLock(&queue->Lock, previous);
}

PIRP QueueStartNext(RequestQueue *queue, PDEVICE_OBJECT device)
{
    KIRQL previous;
    KeAcquireSpinLock(&queue->Lock, &previous);
    PIRP ended = queue->CurrentIrp;
    queue->CurrentIrp = nullptr;
    if (ended != nullptr)
        KeSetEvent(&queue->IdleEvent, IO_NO_INCREMENT, FALSE);
    // Taken and cleared under the lock, so the callback runs once and the slot is free for a later
    // QueuesStallAndNotify. While that call's stall stands, TakeNext returns null and control
    // reaches the notify below, outside the lock.
    const QueueNotifyRoutine notify = queue->Notify;
    PVOID notifyContext = queue->NotifyContext;
    queue->Notify = nullptr;
    queue->NotifyContext = nullptr;
    if (PIRP next = TakeNext(queue)) {
        StartLocked(queue, device, next, previous);
        return ended;
    }
    KeReleaseSpinLock(&queue->Lock, previous);
    if (notify != nullptr)
        notify(notifyContext);
    return ended;
}

void QueueCancel(RequestQueue *queue, PIRP irp)
{
    // Read while the cancel spin lock is still held. That lock is released to dispatch level, and
    // only the release of the queue lock returns to this saved level.
    const KIRQL cancelIrql = irp->CancelIrql;
    IoReleaseCancelSpinLock(DISPATCH_LEVEL);
    KeAcquireSpinLockAtDpcLevel(&queue->Lock);
    RemoveEntryList(&irp->Tail.Overlay.ListEntry);
    KeReleaseSpinLock(&queue->Lock, cancelIrql);
    CompleteWith(irp, STATUS_CANCELLED);
}

// A null file takes the waiting requests of all files. The current request is not on the list and
// so is left to run.
void QueueCleanup(RequestQueue *queue, PFILE_OBJECT file, NTSTATUS status)
{
    LIST_ENTRY taken;
    InitializeListHead(&taken);
    KIRQL previous;
    KeAcquireSpinLock(&queue->Lock, &previous);
    for (PLIST_ENTRY entry = queue->Head.Flink, next; entry != &queue->Head; entry = next) {
        // Saved now, because moving the entry to the local list rewrites its links.
        next = entry->Flink;
        PIRP irp = IrpOf(entry);
        if (file != nullptr && IoGetCurrentIrpStackLocation(irp)->FileObject != file)
            continue;
        if (IoSetCancelRoutine(irp, nullptr) == nullptr)
            continue;
        RemoveEntryList(entry);
        InsertTailList(&taken, entry);
    }
    KeReleaseSpinLock(&queue->Lock, previous);
    while (!IsListEmpty(&taken))
        CompleteWith(IrpOf(RemoveHeadList(&taken)), status);
}

void QueueStall(RequestQueue *queue) { InterlockedIncrement(&queue->StallCount); }

// Undoes one stall: from 2 the count drops to 1 and nothing starts; from 1 it drops to 0 and the
// next waiting request starts, unless one is still current.
void QueueRestart(RequestQueue *queue, PDEVICE_OBJECT device)
{
    KIRQL previous;
    KeAcquireSpinLock(&queue->Lock, &previous);
    // A restart that no stall went before leaves the count at zero, so that
    // the next stall stalls.
    if (StallCount(queue) > 0 && InterlockedDecrement(&queue->StallCount) > 0) {
        KeReleaseSpinLock(&queue->Lock, previous);
        return;
    }
    if (queue->CurrentIrp == nullptr) {
        if (PIRP next = TakeNext(queue)) {
            StartLocked(queue, device, next, previous);
            return;
        }
    }
    KeReleaseSpinLock(&queue->Lock, previous);
}

void QueueAbort(RequestQueue *queue, NTSTATUS status)
{
    KIRQL previous;
    KeAcquireSpinLock(&queue->Lock, &previous);
    // Set before the cleanup, so a request arriving in between is refused and not left behind on
    // the list. The status must not be STATUS_SUCCESS, which stands for a queue that is not
    // aborted.
    queue->AbortStatus = status;
    KeReleaseSpinLock(&queue->Lock, previous);
    QueueCleanup(queue, nullptr, status);
}

void QueueWaitCurrent(RequestQueue *queue)
{
    // Cleared before CurrentIrp is read: a completion after the read then sets the event and the
    // wait returns. Clearing later could wipe out that signal.
    KeClearEvent(&queue->IdleEvent);
    KIRQL previous;
    KeAcquireSpinLock(&queue->Lock, &previous);
    const bool busy = queue->CurrentIrp != nullptr;
    KeReleaseSpinLock(&queue->Lock, previous);
    if (busy)
        KeWaitForSingleObject(&queue->IdleEvent, Executive, KernelMode, FALSE, nullptr);
}

void QueuesStall(GenericExtension *pdx)
{
    for (ULONG i = 0; i < pdx->NumQueues; ++i)
        QueueStall(pdx->Queues[i]);
}

void QueuesRestart(GenericExtension *pdx)
{
    for (ULONG i = 0; i < pdx->NumQueues; ++i)
        QueueRestart(pdx->Queues[i], pdx->DeviceObject);
}

void QueuesAbort(GenericExtension *pdx, NTSTATUS status)
{
    for (ULONG i = 0; i < pdx->NumQueues; ++i)
        QueueAbort(pdx->Queues[i], status);
}

// Lifts the abort only; stall counts stay as they are, and waiting for a start still needs
// QueuesRestart.
void QueuesAllow(GenericExtension *pdx)
{
    for (ULONG i = 0; i < pdx->NumQueues; ++i) {
        KIRQL previous;
        KeAcquireSpinLock(&pdx->Queues[i]->Lock, &previous);
        pdx->Queues[i]->AbortStatus = STATUS_SUCCESS;
        KeReleaseSpinLock(&pdx->Queues[i]->Lock, previous);
    }
}

void QueuesWaitCurrent(GenericExtension *pdx)
{
    for (ULONG i = 0; i < pdx->NumQueues; ++i)
        QueueWaitCurrent(pdx->Queues[i]);
}

// Returns STATUS_SUCCESS if no queue was busy, and then notify is not called; STATUS_PENDING means
// it will come from QueueStartNext. A failure leaves the stall counts as they were. A queue may
// appear only once in the table, and calls with common queues must list them in the same order, or
// the locks deadlock.
NTSTATUS QueuesStallAndNotify(RequestQueue **queues, ULONG count, QueueNotifyRoutine notify, PVOID context)
{
    const KIRQL previous = KeRaiseIrqlToDpcLevel();
    for (ULONG i = 0; i < count; ++i)
        KeAcquireSpinLockAtDpcLevel(&queues[i]->Lock);
    NTSTATUS status = STATUS_SUCCESS;
    ULONG busy = 0;
    RequestQueue *lastBusy = nullptr;
    for (ULONG i = 0; i < count; ++i) {
        if (queues[i]->Notify != nullptr)
            status = STATUS_INVALID_DEVICE_REQUEST;
    }
    if (NT_SUCCESS(status)) {
        for (ULONG i = 0; i < count; ++i) {
            InterlockedIncrement(&queues[i]->StallCount);
            if (queues[i]->CurrentIrp != nullptr) {
                ++busy;
                lastBusy = queues[i];
            }
        }
    }
    if (NT_SUCCESS(status) && busy == 1) {
        lastBusy->Notify = notify;
        lastBusy->NotifyContext = context;
        status = STATUS_PENDING;
    } else if (NT_SUCCESS(status) && busy > 1) {
        // One busy queue can hold the callback itself; two or more need a shared count. It is
        // nonpaged because it is allocated and used at dispatch level.
        auto *countdown = static_cast<Countdown *>(
            ExAllocatePoolWithTag(NonPagedPool, sizeof(Countdown), GenericPoolTag));
        if (countdown == nullptr) {
            for (ULONG i = 0; i < count; ++i)
                InterlockedDecrement(&queues[i]->StallCount);
            status = STATUS_INSUFFICIENT_RESOURCES;
        } else {
            *countdown = {notify, context, static_cast<LONG>(busy)};
            for (ULONG i = 0; i < count; ++i) {
                if (queues[i]->CurrentIrp != nullptr) {
                    queues[i]->Notify = QueueNotifyCountdown;
                    queues[i]->NotifyContext = countdown;
                }
            }
            status = STATUS_PENDING;
        }
    }
    for (ULONG i = count; i > 0; --i)
        KeReleaseSpinLockFromDpcLevel(&queues[i - 1]->Lock);
    KeLowerIrql(previous);
    return status;
}

// Frees the table of pointers, not the queues it points to. With the count at zero, the loops over
// the table do nothing afterwards.
void QueueTableFree(GenericExtension *pdx)
{
    if (pdx->Queues != nullptr)
        ExFreePoolWithTag(pdx->Queues, GenericPoolTag);
    pdx->Queues = nullptr;
    pdx->NumQueues = 0;
}
