// A stream's channel: allocation, start and stop, the two-slot
// isochronous ring, packets into frames, the frame worker, read
// completion, the watchdog, pipe recovery and the isochronous stream state.

#include <cstring>

#include "camera/driver/framework/records.h"

namespace camframe {

namespace {

// Kernel time counts in 100 ns units, so one millisecond is 10000 of them. Negative due times are
// relative to now: -2 * Ms is -20000, two milliseconds from now.
constexpr LONGLONG Ms = 10000;

// Blocks the calling thread, so it may be used at APC_LEVEL or below, never from a DPC, a
// completion routine or under a spin lock.
void Delay(LONGLONG milliseconds)
{
    LARGE_INTEGER interval;
    interval.QuadPart = -milliseconds * Ms;
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

// A compare-exchange of 0 with 0 changes nothing and serves as an atomic read. Pending covers
// requests at the bus as well as an armed re-post, so idle means that nothing is out and nothing
// is about to go out. A virtual channel sets up no slots and counts as idle at once.
bool SlotsIdle(Channel *chan)
{
    if (chan->Virtual)
        return true;
    for (Slot &s : chan->Slots) {
        if (InterlockedCompareExchange(&s.Pending, 0, 0) != 0)
            return false;
    }
    return true;
}

// Either entry can be null while its stream has no channel, so a caller has to check before use.
Channel *CaptureChannel(Device *dev) { return dev->Channels[0]; }
Channel *StillChannel(Device *dev) { return dev->Channels[1]; }

// Gives null when the list is empty. The caller owns the read it gets and has to complete it, put
// it back or make it current; otherwise the request would never end.
Read *TakeWaiting(Channel *chan)
{
    PLIST_ENTRY entry = ExInterlockedRemoveHeadList(&chan->Waiting, &chan->WaitingLock);
    return entry != nullptr ? CONTAINING_RECORD(entry, Read, Link) : nullptr;
}

// The head, not the tail: the read was taken from there, and reads should be filled in the order
// in which they were queued.
void PutBackWaiting(Channel *chan, Read *read)
{
    ExInterlockedInsertHeadList(&chan->Waiting, &read->Link, &chan->WaitingLock);
}

// Sets a one-shot timer: 250 ms for stream 0, 290 ms for the others. WatchdogDpc arms it again on
// each run while ChannelWatchdogArmed is set, which makes it periodic.
void ArmWatchdog(Channel *chan)
{
    LARGE_INTEGER due;
    due.QuadPart = -(chan->Stream == 0 ? 250 : 290) * Ms;
    KeSetTimer(&chan->Watchdog, due, &chan->WatchdogDpc);
}

// ---- the frame worker -------------------------------------------------

struct FrameWork {
    // This read has already been detached from Current, so the packet path no longer writes to it
    // and the worker owns it until completion.
    Read *read;
    Channel *chan;
    BOOLEAN still;
};

// Runs as a queued work item, since it waits on a semaphore. WorkerLock lets one frame of a
// channel through at a time, from conversion to completion.
void FrameWorker(const FrameWork &work)
{
    Channel *chan = work.chan;
    Read *read = work.read;
    Device *dev = chan->Dev;
    KeWaitForSingleObject(&chan->WorkerLock, Executive, KernelMode, FALSE, nullptr);
    {
        HW_TIME_CONTEXT time{};
        if (chan->MasterClock != nullptr)
            StreamClassQueryMasterClockSync(chan->MasterClock, &time);
        KIRQL old;
        KeAcquireSpinLock(&chan->FrameInfoLock, &old);
        // The first frame sets the zero point from which CompleteRead counts picture numbers.
        // Without a master clock the time stays zero. FrameInfoLock is shared with CompleteRead,
        // which reads StartTime under it.
        if (chan->FirstFrame) {
            chan->StartTime = static_cast<LONGLONG>(time.Time);
            chan->FirstFrame = FALSE;
        }
        KeReleaseSpinLock(&chan->FrameInfoLock, old);
    }
    PKSSTREAM_HEADER header = HeaderOf(read);
    header->OptionsFlags = 0;
    // Preset to the raw byte count, which is what gets reported for a Direct channel, where no
    // conversion runs. Otherwise the conversion callback can replace it with the size of the
    // converted frame.
    ULONG returned = read->BytesReceived;
    NTSTATUS status = STATUS_SUCCESS;
    if (!chan->Direct)
        status = ConvertFrame(chan, read, read->PacketCount, read->BytesReceived, returned);
    Read *still = nullptr;
    if (work.still) {
        if (dev->ControlFlags & CAMFRAME_CF_EVENTS && dev->EventEnables != 0)
            StreamClassDeviceNotification(SignalMultipleDeviceEvents, dev, &ks::EventSetVidCapToSti, 0);
        Channel *s = StillChannel(dev);
        // The still stream gets a copy of this capture frame if it is streaming and has a read
        // waiting. A read whose buffer is too small goes back to the list: with 1000 bytes
        // returned and a FrameExtent of 800 nothing is copied, and the read waits on.
        if (s != nullptr && s->Allocated && IsSet(s->Streaming) && (still = TakeWaiting(s)) != nullptr) {
            if (HeaderOf(still)->FrameExtent < returned) {
                PutBackWaiting(s, still);
                still = nullptr;
            } else {
                std::memcpy(HeaderOf(still)->Data, header->Data, returned);
            }
        }
    }
    // The copy for the still read has to be made before this call, because completing the capture
    // read hands its buffer back to the stream class.
    CompleteRead(chan, read, status, returned);
    if (still != nullptr)
        CompleteRead(StillChannel(dev), still, status, returned);
    KeReleaseSemaphore(&chan->WorkerLock, 0, 1, FALSE);
}

// Under the current-read lock at dispatch level.
void HandOff(Channel *chan, Read *read, bool still)
{
    const FrameWork work{read, chan, static_cast<BOOLEAN>(still)};
    if (!QueueChannelWork(
            chan, work, [](const FrameWork &w) { FrameWorker(w); }, &chan->Dev->WorkerHandoffLock))
        CompleteRead(chan, read, STATUS_INSUFFICIENT_RESOURCES, 0);
}

// ---- packets into frames ----------------------------------------------

void BeginFrame(Channel *chan, Read *read)
{
    Device *dev = chan->Dev;
    read->Drop = 0;
    read->WriteOffset = 0;
    read->PacketCount = 0;
    read->BytesReceived = 0;
    ULONG length = read->RawBufferSize;
    dev->Callbacks.OnNewFrame(dev->Cam, FrameContextOf(read), chan->Stream, &length);
    read->FrameLength = length;
}

// A piece that does not fit is left out whole, not cut. With a 1000-byte buffer and WriteOffset at
// 900, a further 200 bytes would reach 1100, so nothing is copied and the offset stays at 900. The
// sum is made in 64 bits so that it cannot wrap.
void Append(Read *read, const UCHAR *bytes, ULONG len, bool first)
{
    if (first) {
        read->PacketCount = 1;
        read->BytesReceived = len;
    }
    if (static_cast<ULONGLONG>(read->WriteOffset) + len > read->RawBufferSize)
        return;
    if (!first) {
        read->PacketCount += 1;
        read->BytesReceived += len;
    }
    std::memcpy(read->RawBuffer + read->WriteOffset, bytes, len);
    read->WriteOffset += len;
}

} // namespace

// Expects DISPATCH_LEVEL, since it takes the lock with the AtDpcLevel call. For each packet the
// camera's callback says where the payload lies, whether the frame ends here and which stream the
// next frame belongs to. CurrentLock is held over the whole slot, so EndReads cannot detach a read
// while bytes are copied into it.
void ProcessPackets(Slot *slot)
{
    Channel *chan = slot->Chan;
    Device *dev = chan->Dev;
    URB_ISOCH_TRANSFER &iso = slot->Urb->UrbIsochronousTransfer;
    PUCHAR syncArea = slot->Buffer;
    // The slot's buffer begins with one sync byte for each packet; the data packets follow.
    // BuildRequest lays out the two requests in the same way.
    PUCHAR data = slot->Buffer + PacketsPerSlot;
    // A zeroed descriptor stands in when there is no sync pipe, so that the callback gets a valid
    // pointer in either case.
    USBD_ISO_PACKET_DESCRIPTOR noSync{};
    USBD_ISO_PACKET_DESCRIPTOR *syncPackets = slot->SyncUrb != nullptr ? slot->SyncUrb->UrbIsochronousTransfer.IsoPacket
                                                                       : nullptr;
    KeAcquireSpinLockAtDpcLevel(&chan->CurrentLock);
    for (ULONG i = 0; i < PacketsPerSlot; ++i) {
        Channel *still = StillChannel(dev);
        Channel *capture = CaptureChannel(dev);
        // A still read being filled takes precedence over the capture read. The choice is made
        // anew for each packet, because an earlier packet of the same slot may have ended a frame
        // and changed Current.
        Read *source = still != nullptr && still->Current != nullptr ? still->Current
                       : capture != nullptr                          ? capture->Current
                                                                     : nullptr;
        BOOLEAN complete = FALSE;
        ULONG flags = 0;
        // A byte offset into the packet, preset to its start.
        ULONG offset = 0;
        USBD_ISO_PACKET_DESCRIPTOR &packet = iso.IsoPacket[i];
        ULONG len = dev->Callbacks.OnUsbPacket(dev->Bus, dev->Cam, source != nullptr ? FrameContextOf(source) : nullptr,
                                               syncPackets != nullptr ? &syncPackets[i] : &noSync, &syncArea[i],
                                               &packet, data + packet.Offset, &complete, &flags, &offset);
        // The returned length includes one byte ahead of the payload, which is not copied: a
        // return of 101 with offset 0 means 100 bytes starting at byte 1.
        if (len != 0)
            len -= 1;
        // The copy never leaves the bytes the packet actually carries.
        const ULONG actual = USBD_SUCCESS(packet.Status) ? packet.Length : 0;
        // Example: the callback asks for 100 bytes at offset 0, but the packet carries 50. Then 0
        // + 1 + 100 exceeds 50, and len becomes 50 - 0 - 1 = 49. A failed packet counts as
        // carrying nothing, so its len becomes 0.
        if (static_cast<ULONGLONG>(offset) + 1 + len > actual)
            len = actual > offset + 1 ? actual - offset - 1 : 0;
        const UCHAR *bytes = data + packet.Offset + offset + 1;
        // Stays set across packets and slots until the frame that is being filled ends; only then
        // does it decide how that frame is handed off.
        if (flags & CAMFRAME_PKT_THIS_STILL)
            chan->StillPicture = TRUE;
        if ((flags & CAMFRAME_PKT_DROP) && source != nullptr)
            source->Drop = 1;
        // The packet that completes a frame carries the first bytes of the next one. The finished
        // read is therefore detached first, and this packet's payload goes into the newly taken
        // read.
        if (complete) {
            Channel *owner = still != nullptr && still->Current != nullptr ? still : capture;
            Read *finished = owner != nullptr ? owner->Current : nullptr;
            // Atomic because CompleteRead reads the counter from the worker, which does not hold
            // CurrentLock.
            if (finished != nullptr && owner == capture)
                __atomic_fetch_add(&capture->FramesCompleted, 1, __ATOMIC_RELAXED);
            // A dropped frame does not complete its read. The read returns to the head of the
            // list, where the next frame of the same channel will normally pick it up again and
            // BeginFrame will reset it.
            if (finished != nullptr && finished->Drop) {
                finished->Drop = 0;
                __atomic_fetch_sub(&owner->FramesCompleted, 1, __ATOMIC_RELAXED);
                owner->Current = nullptr;
                PutBackWaiting(owner, finished);
            } else if (finished != nullptr) {
                owner->Current = nullptr;
                if (chan->StillPicture) {
                    chan->StillPicture = FALSE;
                    HandOff(chan, finished, true);
                } else {
                    HandOff(owner, finished, false);
                }
            }
            Channel *next = (flags & CAMFRAME_PKT_NEXT_STILL) ? still : capture;
            // With no read waiting, Current stays null, and the payload of the following packets
            // is discarded until another packet completes a frame and a read can be taken.
            Read *read = next != nullptr ? TakeWaiting(next) : nullptr;
            if (read != nullptr) {
                next->Current = read;
                BeginFrame(next, read);
                if (len != 0)
                    Append(read, bytes, len, true);
            }
        } else {
            Read *fill = still != nullptr && still->Current != nullptr ? still->Current
                         : capture != nullptr                          ? capture->Current
                                                                       : nullptr;
            if (len != 0 && fill != nullptr)
                Append(fill, bytes, len, false);
        }
    }
    KeReleaseSpinLockFromDpcLevel(&chan->CurrentLock);
}

namespace {

// ---- the ring ---------------------------------------------------------

void BuildIso(PURB urb, USBD_PIPE_HANDLE pipe, PUCHAR buffer, ULONG packet)
{
    std::memset(urb, 0, GET_ISO_URB_SIZE(PacketsPerSlot));
    URB_ISOCH_TRANSFER &iso = urb->UrbIsochronousTransfer;
    iso.Hdr.Function = URB_FUNCTION_ISOCH_TRANSFER;
    iso.Hdr.Length = static_cast<USHORT>(GET_ISO_URB_SIZE(PacketsPerSlot));
    iso.PipeHandle = pipe;
    iso.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_START_ISO_TRANSFER_ASAP;
    iso.TransferBufferLength = PacketsPerSlot * packet;
    iso.TransferBuffer = buffer;
    iso.NumberOfPackets = PacketsPerSlot;
    for (ULONG i = 0; i < PacketsPerSlot; ++i)
        iso.IsoPacket[i].Offset = i * packet;
}

// The data request and, with a sync pipe, the sync request over the sync
// area, one byte a packet.
void BuildRequest(Slot *slot)
{
    Channel *chan = slot->Chan;
    Device *dev = chan->Dev;
    BuildIso(slot->Urb, PipeHandle(dev, chan->DataPipe), slot->Buffer + PacketsPerSlot,
             dev->Pipes[chan->DataPipe].MaximumPacketSize);
    if (slot->SyncUrb != nullptr)
        BuildIso(slot->SyncUrb, PipeHandle(dev, chan->SyncPipe), slot->Buffer, 1);
    std::memset(slot->Buffer, 0, PacketsPerSlot);
}

NTSTATUS SlotCompleted(PDEVICE_OBJECT, PIRP irp, PVOID context);

// The IRP belongs to the driver and is sent again and again, so it has to be reset each time. The
// routine is set for success, error and cancel alike, because SlotCompleted must take back the
// Pending count however the request ends. A status other than STATUS_PENDING is reported as false,
// which the caller treats as an error.
bool SendSlotRequest(Slot *slot, PIRP irp, PURB urb)
{
    IoReuseIrp(irp, STATUS_SUCCESS);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = urb;
    IoSetCompletionRoutine(irp, SlotCompleted, slot, TRUE, TRUE, TRUE);
    return IoCallDriver(slot->Dev->Bus, irp) == STATUS_PENDING;
}

// The sync request goes first. Each request counts on the slot from before
// it is sent until its completion routine has ended, added to what the slot
// still counts: the routine that armed this re-post may not have ended yet.
void PostSlot(Slot *slot)
{
    Channel *chan = slot->Chan;
    Device *dev = chan->Dev;
    std::memset(slot->Buffer, 0, PacketsPerSlot);
    slot->Urb->UrbIsochronousTransfer.TransferFlags |= USBD_START_ISO_TRANSFER_ASAP;
    const LONG requests = slot->SyncUrb != nullptr ? 2 : 1;
    if (slot->SyncUrb != nullptr)
        slot->SyncUrb->UrbIsochronousTransfer.TransferFlags |= USBD_START_ISO_TRANSFER_ASAP;
    // Set before the first send, as a request may complete before IoCallDriver returns. With a
    // sync pipe it starts at 2, the first completion brings it to 1, and only the second, at 0,
    // processes the slot.
    InterlockedExchange(&slot->Outstanding, requests);
    // Nothing is sent to a released or removed device. Error is raised instead, which keeps the
    // other slot from being re-posted as well, so the ring runs dry and the watchdog can act.
    if (dev->State == DeviceReleased || InterlockedCompareExchange(&dev->Removed, 0, 0) != 0) {
        InterlockedExchange(&chan->Error, 1);
        InterlockedExchange(&slot->Outstanding, 0);
        return;
    }
    for (LONG i = 0; i < requests; ++i)
        InterlockedIncrement(&slot->Pending);
    // A failure here does not hold back the data request: Outstanding already counts both, and the
    // slot is settled when the last of them completes.
    if (slot->SyncUrb != nullptr && !SendSlotRequest(slot, slot->SyncIrp, slot->SyncUrb))
        InterlockedExchange(&chan->Error, 1);
    if (!SendSlotRequest(slot, slot->Irp, slot->Urb))
        InterlockedExchange(&chan->Error, 1);
}

// Sends the slot again unless the channel has been stopped or is draining. The requests are built
// anew because the bus writes status, error count and packet lengths into them.
void RepostDpc(PKDPC, PVOID context, PVOID, PVOID)
{
    auto *slot = static_cast<Slot *>(context);
    InterlockedIncrement(&slot->RepostRunning);
    Channel *chan = slot->Chan;
    if (InterlockedCompareExchange(&chan->Streaming, 0, 0) != 0 &&
        !(InterlockedCompareExchange(&chan->Flags, 0, 0) & (ChannelStopRequested | ChannelDrainRequested))) {
        BuildRequest(slot);
        PostSlot(slot);
    }
    // The count the re-post took when it was armed.
    InterlockedDecrement(&slot->Pending);
    // Comes last because FreeSlot waits for it before it clears the slot; nothing of the slot may
    // be touched after it.
    InterlockedDecrement(&slot->RepostRunning);
}

// Single bad packets do not fail a transfer; ProcessPackets takes no bytes from them. Only when
// each packet failed, or the request itself did, is the transfer treated as an error.
bool Failed(PURB urb, PIRP irp)
{
    const URB_ISOCH_TRANSFER &iso = urb->UrbIsochronousTransfer;
    return !NT_SUCCESS(irp->IoStatus.Status) || !USBD_SUCCESS(iso.Hdr.Status) || iso.ErrorCount == iso.NumberOfPackets;
}

// Shared by the data and the sync request. A good slot is processed and re-posted; once Error, a
// stop or a drain is set, slots are no longer re-posted, so the ring runs dry by itself. That is
// the idle state the watchdog waits for.
NTSTATUS SlotCompleted(PDEVICE_OBJECT, PIRP, PVOID context)
{
    auto *slot = static_cast<Slot *>(context);
    Channel *chan = slot->Chan;
    if (InterlockedCompareExchange(&chan->Streaming, 0, 0) == 0)
        InterlockedExchange(&chan->Error, 1);
    // The last request of the slot back processes both.
    if (InterlockedDecrement(&slot->Outstanding) == 0) {
        const bool stopping = (InterlockedCompareExchange(&chan->Flags, 0, 0) &
                               (ChannelStopRequested | ChannelDrainRequested)) != 0;
        bool repost = false;
        if (!stopping && InterlockedCompareExchange(&chan->Error, 0, 0) == 0) {
            if (Failed(slot->Urb, slot->Irp) || (slot->SyncUrb != nullptr && Failed(slot->SyncUrb, slot->SyncIrp))) {
                InterlockedExchange(&chan->Error, 1);
            } else {
                ProcessPackets(slot);
                repost = true;
            }
        }
        if (repost) {
            // Until it has run, the re-post counts on the slot: a stop, a
            // drain or a release that saw the slot idle now would meet it
            // going out after them.
            InterlockedIncrement(&slot->Pending);
            // The slot goes out again from a timer DPC two milliseconds later, not from inside its
            // own completion.
            LARGE_INTEGER due;
            due.QuadPart = -2 * Ms;
            KeSetTimer(&slot->Repost, due, &slot->RepostDpc);
        }
    }
    // The last step: from here the slot may be freed by a release.
    InterlockedDecrement(&slot->Pending);
    // Keeps the I/O manager from going on with an IRP that the driver allocated itself and will
    // reuse or free.
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Asks the bus for the slot's requests back; the caller waits for them.
void CancelSlot(Slot &slot)
{
    if (InterlockedCompareExchange(&slot.Pending, 0, 0) == 0)
        return;
    IoCancelIrp(slot.Irp);
    if (slot.SyncIrp != nullptr)
        IoCancelIrp(slot.SyncIrp);
}

// Needs a slot with nothing at the bus. The timer goes first, then a queued DPC, then the wait for
// one already running, since that one still uses the URBs and the buffer. The null checks allow
// for a slot whose allocations partly failed, and the final reset leaves no stale pointers.
void FreeSlot(Slot &slot)
{
    KeCancelTimer(&slot.Repost);
    KeRemoveQueueDpc(&slot.RepostDpc);
    while (InterlockedCompareExchange(&slot.RepostRunning, 0, 0) != 0)
        Delay(1);
    if (slot.Irp != nullptr)
        IoFreeIrp(slot.Irp);
    if (slot.SyncIrp != nullptr)
        IoFreeIrp(slot.SyncIrp);
    if (slot.Urb != nullptr)
        ExFreePoolWithTag(slot.Urb, PoolTagWdm);
    if (slot.SyncUrb != nullptr)
        ExFreePoolWithTag(slot.SyncUrb, PoolTagWdm);
    if (slot.Buffer != nullptr)
        ExFreePoolWithTag(slot.Buffer, PoolTagWdm);
    slot = {};
}

// Stops at the first failed allocation and leaves the cleanup to AllocateChannel, which calls
// FreeSlot on the slots.
NTSTATUS SetUpSlots(Channel *chan)
{
    Device *dev = chan->Dev;
    const ULONG packet = dev->Pipes[chan->DataPipe].MaximumPacketSize;
    for (Slot &slot : chan->Slots) {
        slot = {};
        slot.Signature = SignatureTransfer;
        slot.Dev = dev;
        slot.Chan = chan;
        // Each packet needs its data plus one sync byte: 1024-byte packets take 1025 bytes each.
        slot.Buffer = static_cast<PUCHAR>(
            ExAllocatePoolWithTag(NonPagedPool, (packet + 1) * PacketsPerSlot, PoolTagWdm));
        slot.Urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, GET_ISO_URB_SIZE(PacketsPerSlot), PoolTagWdm));
        // The IRP is sent straight to the bus device, so that device's stack size is the one
        // needed.
        slot.Irp = IoAllocateIrp(dev->Bus->StackSize, FALSE);
        if (chan->SyncPipe != NoPipe) {
            slot.SyncUrb = static_cast<PURB>(
                ExAllocatePoolWithTag(NonPagedPool, GET_ISO_URB_SIZE(PacketsPerSlot), PoolTagWdm));
            slot.SyncIrp = IoAllocateIrp(dev->Bus->StackSize, FALSE);
        }
        // Initialised before the allocations are checked, because FreeSlot cancels the timer and
        // removes the DPC even of a slot that failed here.
        KeInitializeTimer(&slot.Repost);
        KeInitializeDpc(&slot.RepostDpc, RepostDpc, &slot);
        if (slot.Buffer == nullptr || slot.Urb == nullptr || slot.Irp == nullptr ||
            (chan->SyncPipe != NoPipe && (slot.SyncUrb == nullptr || slot.SyncIrp == nullptr)))
            return STATUS_INSUFFICIENT_RESOURCES;
        BuildRequest(&slot);
    }
    return STATUS_SUCCESS;
}

// ---- the watchdog and recovery ----------------------------------------

// The reads of a channel that stops or whose device went: the waiting ones
// end cancelled, unless the camera only stopped the stream for a while; the
// one being filled stops being current and then goes back to the head of
// the list, or ends cancelled too. A still read on a bulk pipe ends with
// its transfer, which a stop cancels and a removal ends: the bus may still
// hold its buffer.
void EndReads(Channel *chan, bool stop, bool removed, bool isoStopped)
{
    if ((stop && !isoStopped) || removed)
        CompleteWaitingReads(chan, STATUS_CANCELLED);
    KIRQL old;
    // The read is detached under the lock that the packet path holds while copying, and it is
    // completed only after the lock is released. From then on no packet can reach it.
    KeAcquireSpinLock(&chan->CurrentLock, &old);
    Read *current = nullptr;
    if (chan->Current != nullptr && (stop || removed) && chan->PipeType != 2) {
        current = chan->Current;
        chan->Current = nullptr;
    }
    KeReleaseSpinLock(&chan->CurrentLock, old);
    if (current != nullptr) {
        if (isoStopped)
            PutBackWaiting(chan, current);
        else
            CompleteRead(chan, current, STATUS_CANCELLED, 0);
    }
}

// Acts only on a streaming channel whose slots are idle, because only then does the bus hold no
// request of the ring. Stop and drain are handshakes: StopChannel or Recover sets a flag and
// waits, and this routine answers with the event. The running count lets ReleaseChannel wait for a
// call in progress.
void WatchdogDpc(PKDPC, PVOID context, PVOID, PVOID)
{
    auto *chan = static_cast<Channel *>(context);
    InterlockedIncrement(&chan->WatchdogRunning);
    Device *dev = chan->Dev;
    const LONG flags = InterlockedCompareExchange(&chan->Flags, 0, 0);
    const bool removed = InterlockedCompareExchange(&dev->Removed, 0, 0) != 0;
    const bool stop = (flags & ChannelStopRequested) != 0;
    const bool error = InterlockedCompareExchange(&chan->Error, 0, 0) != 0;
    const bool isoStopped = InterlockedCompareExchange(&chan->IsoStopped, 0, 0) != 0;
    if ((error || stop || (flags & ChannelDrainRequested) || removed) && SlotsIdle(chan) &&
        InterlockedCompareExchange(&chan->Streaming, 0, 0) != 0) {
        // Clearing Error keeps the next tick from asking again for the same failure and lets the
        // restarted ring re-post its slots.
        if (error && !removed && !stop) {
            QueuePipeReset(chan);
            InterlockedExchange(&chan->Error, 0);
        }
        // Has to come before the stop event, so that StopChannel finds the reads already ended
        // when it wakes.
        EndReads(chan, stop, removed, isoStopped);
        if (flags & ChannelDrainRequested) {
            InterlockedAnd(&chan->Flags, ~ChannelDrainRequested);
            KeSetEvent(&chan->DrainEvent, 0, FALSE);
        }
        if (flags & ChannelStopRequested) {
            InterlockedAnd(&chan->Flags, ~ChannelStopRequested);
            KeSetEvent(&chan->StopEvent, 0, FALSE);
        }
    }
    // The flags are read afresh, since ReleaseChannel may have disarmed the watchdog while this
    // call was running.
    if (InterlockedCompareExchange(&chan->Flags, 0, 0) & ChannelWatchdogArmed)
        ArmWatchdog(chan);
    InterlockedDecrement(&chan->WatchdogRunning);
}

// The channel's pipes from the device record: its stream's own, or the
// capture channel's for a stream that shares them.
void TakePipes(Channel *chan)
{
    Device *dev = chan->Dev;
    if (chan->Stream == dev->IsoStream) {
        chan->PipeType = 1;
        chan->DataPipe = dev->IsoPipe;
    } else if (chan->Stream == dev->BulkStream) {
        chan->PipeType = 2;
        chan->DataPipe = dev->BulkPipe;
    } else if (CaptureChannel(dev) != nullptr) {
        chan->PipeType = CaptureChannel(dev)->PipeType;
        chan->DataPipe = CaptureChannel(dev)->DataPipe;
    }
    chan->SyncPipe = dev->SyncPipe;
}

// The order matters: abort the pipes, wait until the watchdog has seen the slots idle, then reset
// the pipes, restart the camera and send the ring again. The drain flag keeps completed slots from
// being re-posted meanwhile. Waits up to eight seconds, so it needs a thread that may block.
NTSTATUS Recover(Channel *chan, bool statusRead, ULONG portStatus)
{
    Device *dev = chan->Dev;
    if (statusRead && !(portStatus & USBD_PORT_ENABLED))
        PortRequest(dev, IOCTL_INTERNAL_USB_RESET_PORT, nullptr);
    PipeRequest(dev, URB_FUNCTION_ABORT_PIPE, chan->DataPipe);
    PipeRequest(dev, URB_FUNCTION_ABORT_PIPE, chan->SyncPipe);
    // Reset before the flag is set; the other way round, a watchdog tick in between could signal
    // the event and the reset would wipe that out.
    KeResetEvent(&chan->DrainEvent);
    InterlockedOr(&chan->Flags, ChannelDrainRequested);
    LARGE_INTEGER limit;
    limit.QuadPart = -8000 * Ms;
    // Eight seconds leave room for about 32 ticks of a 250 ms watchdog. On a timeout the flag is
    // withdrawn and the pipes are not reset, since requests may still be out.
    if (KeWaitForSingleObject(&chan->DrainEvent, Executive, KernelMode, FALSE, &limit) == STATUS_TIMEOUT) {
        InterlockedAnd(&chan->Flags, ~ChannelDrainRequested);
        return STATUS_TIMEOUT;
    }
    PipeRequest(dev, URB_FUNCTION_RESET_PIPE, chan->DataPipe);
    PipeRequest(dev, URB_FUNCTION_RESET_PIPE, chan->SyncPipe);
    if (InterlockedCompareExchange(&chan->Streaming, 0, 0) != 0 &&
        NT_SUCCESS(dev->Callbacks.OnStopCapture(dev->Bus, dev->Cam, chan->Stream)) &&
        NT_SUCCESS(dev->Callbacks.OnStartCapture(dev->Bus, dev->Cam, chan->Stream))) {
        // Read again from the device record after the camera has restarted, so that the ring is
        // built for the pipes now in force.
        TakePipes(chan);
        // A bulk channel has no ring: its camera starts each transfer.
        if (chan->PipeType == 1)
            StartRing(chan, true);
        else
            InterlockedExchange(&chan->Streaming, 1);
    }
    return STATUS_SUCCESS;
}

// Runs as a work item. ChannelLock is held throughout, so two streams of one device do not recover
// at the same time.
void ResetPipes(Channel *chan)
{
    Device *dev = chan->Dev;
    const UCHAR stream = chan->Stream;
    if (InterlockedCompareExchange(&dev->Removed, 0, 0) == 0 && !chan->Virtual) {
        KeWaitForSingleObject(&dev->ChannelLock, Executive, KernelMode, FALSE, nullptr);
        ULONG port = 0;
        const NTSTATUS read = PortRequest(dev, IOCTL_INTERNAL_USB_GET_PORT_STATUS, &port);
        // A bulk channel with nothing on its pipe has nothing to recover.
        const bool idleBulk = chan->PipeType == 2 && !TransferPending(dev, chan->DataPipe);
        // A port whose status cannot be read is still given a recovery. Only a status that was
        // read and shows no connection marks the device as removed, after which the watchdog ends
        // the reads.
        if ((!NT_SUCCESS(read) || (port & USBD_PORT_CONNECTED)) && !idleBulk)
            Recover(chan, NT_SUCCESS(read), port);
        else if (NT_SUCCESS(read) && !(port & USBD_PORT_CONNECTED))
            InterlockedExchange(&dev->Removed, 1);
        KeReleaseSemaphore(&dev->ChannelLock, 0, 1, FALSE);
    }
    // Also reached when nothing was recovered, because QueuePipeReset counted this work item in
    // any case.
    InterlockedDecrement(&dev->ResetPending[stream]);
}

} // namespace

void QueuePipeReset(Channel *chan)
{
    Device *dev = chan->Dev;
    // One recovery at a time: a request while one is queued takes its
    // count back, so that the counter returns to idle when that one ends.
    if (InterlockedIncrement(&dev->ResetPending[chan->Stream]) > 0) {
        InterlockedDecrement(&dev->ResetPending[chan->Stream]);
        return;
    }
    // If the work item cannot be queued, the count is given back, or each later request would be
    // turned away.
    if (!QueueWork(CriticalWorkQueue, chan, [](Channel *queued) { ResetPipes(queued); }))
        InterlockedDecrement(&dev->ResetPending[chan->Stream]);
}

// Turns the collected raw bytes into the frame in the caller's buffer. FrameExtent tells the
// callback how much room there is, and the callback reports the size through returned.
NTSTATUS ConvertFrame(Channel *chan, Read *read, ULONG packets, ULONG received, ULONG &returned)
{
    Device *dev = chan->Dev;
    PKSSTREAM_HEADER header = HeaderOf(read);
    return dev->Callbacks.OnRawFrame(dev->Bus, dev->Cam, FrameContextOf(read), header->Data, header->FrameExtent,
                                     read->RawBuffer, read->RawBufferSize, packets, &returned, received, chan->Stream);
}

// The common end of a read, whether filled, cancelled or failed. It may run under CurrentLock,
// from HandOff, so FrameInfoLock is taken inside CurrentLock and the opposite order would risk a
// deadlock.
void CompleteRead(Channel *chan, Read *read, NTSTATUS status, ULONG bytes)
{
    PHW_STREAM_REQUEST_BLOCK srb = read->Srb;
    PKSSTREAM_HEADER header = HeaderOf(read);
    srb->Status = status;
    header->DataUsed = bytes;
    header->PresentationTime.Numerator = 1;
    header->PresentationTime.Denominator = 1;
    header->Duration = chan->Format != nullptr ? chan->Format->AvgTimePerFrame : 0;
    HW_TIME_CONTEXT time{};
    if (chan->MasterClock != nullptr)
        StreamClassQueryMasterClockSync(chan->MasterClock, &time);
    header->PresentationTime.Time = static_cast<LONGLONG>(time.Time);
    if (chan->Stream == 0 && chan->Format != nullptr && chan->Format->AvgTimePerFrame > 0) {
        KIRQL old;
        KeAcquireSpinLock(&chan->FrameInfoLock, &old);
        const auto elapsed = static_cast<ULONGLONG>(header->PresentationTime.Time - chan->StartTime);
        const auto period = static_cast<ULONGLONG>(chan->Format->AvgTimePerFrame);
        // Rounds up to whole frame periods. With a period of 400000 and 1000000 elapsed, (1000000
        // + 399999) / 400000 gives picture 3. If 2 frames were completed, 1 counts as dropped; a
        // negative difference is reported as 0.
        const ULONGLONG picture = (elapsed + period - 1) / period;
        // Counted by the packet path while the worker completes.
        const LONGLONG drops = static_cast<LONGLONG>(picture) -
                               __atomic_load_n(&chan->FramesCompleted, __ATOMIC_RELAXED);
        chan->FrameInfo.PictureNumber = static_cast<LONGLONG>(picture);
        chan->FrameInfo.DropCount = drops > 0 ? drops : 0;
        KS_FRAME_INFO copy = chan->FrameInfo;
        KeReleaseSpinLock(&chan->FrameInfoLock, old);
        // The frame info follows the stream header only if the caller's header has room for it.
        // The caller's own ExtendedHeaderSize is kept, as the assignment overwrites the whole
        // structure.
        if (header->Size >= sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO)) {
            auto *info = reinterpret_cast<KS_FRAME_INFO *>(header + 1);
            copy.ExtendedHeaderSize = info->ExtendedHeaderSize;
            *info = copy;
        }
    }
    if (header->OptionsFlags == 0)
        header->OptionsFlags = KSSTREAM_HEADER_OPTIONSF_SPLICEPOINT;
    // Without a master clock the time is merely zero, so neither it nor the duration is marked
    // valid.
    if (chan->MasterClock != nullptr)
        header->OptionsFlags |= KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID;
    else
        header->OptionsFlags &= ~(KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID);
    // The raw buffer is freed with the read unless the channel is Direct, where it is not this
    // routine's to free.
    if (!chan->Direct && read->RawBuffer != nullptr)
        ExFreePoolWithTag(read->RawBuffer, PoolTagWdm);
    read->RawBuffer = nullptr;
    // Hands the request back to the stream class. Neither the read nor its header may be touched
    // afterwards.
    StreamClassStreamNotification(StreamRequestComplete, srb->StreamObject, srb);
}

// The list lock is taken for each read and not held over the completion. A read queued while the
// loop runs is completed as well.
void CompleteWaitingReads(Channel *chan, NTSTATUS status)
{
    while (Read *read = TakeWaiting(chan))
        CompleteRead(chan, read, status, 0);
}

void StartRing(Channel *chan, bool rebuild)
{
    // Set before the first slot goes out, because SlotCompleted takes a zero here as an error and
    // RepostDpc would not send the slot again.
    InterlockedExchange(&chan->Streaming, 1);
    for (Slot &slot : chan->Slots) {
        // Without a rebuild the requests go out as last built, with the pipe handles and packet
        // size of that time.
        if (rebuild)
            BuildRequest(&slot);
        PostSlot(&slot);
    }
}

// Reserves bandwidth and starts the camera before the pipes are read, since the slots are sized by
// the data pipe's packet size. Refused for a channel already allocated or streaming. No request is
// sent yet; StartChannel does that.
NTSTATUS AllocateChannel(Channel *chan)
{
    Device *dev = chan->Dev;
    if (chan->Allocated || IsSet(chan->Streaming))
        return STATUS_UNSUCCESSFUL;
    NTSTATUS status = dev->Callbacks.OnAllocateBandwidth(dev->Bus, dev->Cam, &chan->RawFrameSize, chan->OpenFormat,
                                                         chan->Stream);
    if (!NT_SUCCESS(status))
        return status;
    if (status = dev->Callbacks.OnStartCapture(dev->Bus, dev->Cam, chan->Stream); !NT_SUCCESS(status))
        return status;
    TakePipes(chan);
    if (chan->PipeType == 1 && !chan->Virtual) {
        if (status = SetUpSlots(chan); !NT_SUCCESS(status)) {
            for (Slot &slot : chan->Slots)
                FreeSlot(slot);
            return status;
        }
    }
    // The flag has to be set before the timer, or the first watchdog call would find it clear and
    // not arm the timer again.
    InterlockedOr(&chan->Flags, ChannelWatchdogArmed);
    chan->Allocated = TRUE;
    ArmWatchdog(chan);
    return STATUS_SUCCESS;
}

// Refused while the channel streams, so StopChannel has to come first. The watchdog is ended
// before the slots are freed, since it looks at them on each tick.
NTSTATUS ReleaseChannel(Channel *chan)
{
    Device *dev = chan->Dev;
    if (!chan->Allocated || IsSet(chan->Streaming))
        return STATUS_UNSUCCESSFUL;
    InterlockedAnd(&chan->Flags, ~ChannelWatchdogArmed);
    // A watchdog call that read the flag before it was cleared arms the
    // timer once more: cancel again until no call runs and nothing is set.
    bool pending;
    // Example: a call is running and arms the timer. The first pass waits for it, the second
    // cancels that timer, and the third finds nothing and ends the loop.
    do {
        pending = KeCancelTimer(&chan->Watchdog);
        pending = KeRemoveQueueDpc(&chan->WatchdogDpc) || pending;
        while (InterlockedCompareExchange(&chan->WatchdogRunning, 0, 0) != 0) {
            pending = true;
            Delay(1);
        }
    } while (pending);
    chan->Allocated = FALSE;
    if (chan->Virtual)
        return STATUS_SUCCESS;
    dev->Callbacks.OnStopCapture(dev->Bus, dev->Cam, chan->Stream);
    dev->Callbacks.OnFreeBandwidth(dev->Bus, dev->Cam, chan->Stream);
    if (chan->PipeType == 1) {
        // Nothing is freed while the bus still holds a slot's request.
        for (Slot &slot : chan->Slots)
            CancelSlot(slot);
        while (!SlotsIdle(chan))
            Delay(2);
        for (Slot &slot : chan->Slots)
            FreeSlot(slot);
    }
    return STATUS_SUCCESS;
}

// A virtual channel has no transfers of its own and can start only while the capture channel
// streams. A bulk channel is merely marked as streaming. An isochronous one gets both pipes reset
// and then its ring.
NTSTATUS StartChannel(Channel *chan)
{
    Device *dev = chan->Dev;
    if (IsSet(chan->Streaming))
        return STATUS_UNSUCCESSFUL;
    if (chan->Virtual) {
        Channel *capture = CaptureChannel(dev);
        if (capture == nullptr || !IsSet(capture->Streaming))
            return STATUS_UNSUCCESSFUL;
        InterlockedExchange(&chan->Streaming, 1);
        return STATUS_SUCCESS;
    }
    if (chan->PipeType == 2) {
        InterlockedExchange(&chan->Streaming, 1);
        return STATUS_SUCCESS;
    }
    NTSTATUS status = PipeRequest(dev, URB_FUNCTION_RESET_PIPE, chan->DataPipe);
    if (NT_SUCCESS(status))
        status = PipeRequest(dev, URB_FUNCTION_RESET_PIPE, chan->SyncPipe);
    if (NT_SUCCESS(status))
        StartRing(chan, true);
    return status;
}

// Sets the stop flag, brings the transfers back and lets the watchdog end the reads and signal. It
// blocks for up to eight seconds, or longer if the bus is slow to return requests after a timeout.
// A failed abort is returned to the caller, but the channel is stopped all the same.
NTSTATUS StopChannel(Channel *chan)
{
    Device *dev = chan->Dev;
    if (!IsSet(chan->Streaming))
        return STATUS_SUCCESS;
    KeResetEvent(&chan->StopEvent);
    InterlockedOr(&chan->Flags, ChannelStopRequested);
    NTSTATUS status = STATUS_SUCCESS;
    if (!chan->Virtual && chan->PipeType == 1) {
        status = PipeRequest(dev, URB_FUNCTION_ABORT_PIPE, chan->DataPipe);
        const NTSTATUS sync = PipeRequest(dev, URB_FUNCTION_ABORT_PIPE, chan->SyncPipe);
        if (NT_SUCCESS(status))
            status = sync;
    } else if (!chan->Virtual && chan->PipeType == 2) {
        // The still read's transfer comes back cancelled and ends the read;
        // the channel then stops as any other.
        EndStillRead(chan);
    }
    LARGE_INTEGER limit;
    limit.QuadPart = -8000 * Ms;
    if (KeWaitForSingleObject(&chan->StopEvent, Executive, KernelMode, FALSE, &limit) == STATUS_TIMEOUT) {
        if (!chan->Virtual && chan->PipeType == 1) {
            // The bus keeps what it holds until it gives it back.
            for (Slot &slot : chan->Slots)
                CancelSlot(slot);
            while (!SlotsIdle(chan))
                Delay(2);
        }
        // The watchdog never saw the channel idle: the reads end here as
        // they would have there, or no one would end them.
        EndReads(chan, true, IsSet(dev->Removed), IsSet(chan->IsoStopped));
    }
    // Cleared only after the waits: until then the flag is what keeps RepostDpc from sending a
    // slot again.
    InterlockedAnd(&chan->Flags, ~ChannelStopRequested);
    InterlockedExchange(&chan->Error, 0);
    // Cleared last, because the watchdog ignores a channel that is not streaming and would then
    // not answer the stop.
    InterlockedExchange(&chan->Streaming, 0);
    return status;
}

// Pauses or resumes the capture stream for the camera without ending the waiting reads. Asking for
// the state already in force gives STATUS_INVALID_PARAMETER.
NTSTATUS SetIsoStreamState(PVOID cam, BOOLEAN stop)
{
    Device *dev = DeviceOf(cam);
    Channel *chan = CaptureChannel(dev);
    if (chan == nullptr)
        return STATUS_SUCCESS;
    if (InterlockedCompareExchange(&chan->IsoStopped, 0, 0) == (stop ? 1 : 0))
        return STATUS_INVALID_PARAMETER;
    // The work below waits, which is not allowed at this level, so a work item calls this function
    // again. The caller sees only STATUS_PENDING, and the state check is repeated when the item
    // runs.
    if (KeGetCurrentIrql() > APC_LEVEL) {
        struct Asked {
            PVOID Cam;
            BOOLEAN Stop;
        };
        return QueueDelayedWork(Asked{cam, stop}, [](Asked &a) { SetIsoStreamState(a.Cam, a.Stop); })
                   ? STATUS_PENDING
                   : STATUS_INSUFFICIENT_RESOURCES;
    }
    if (stop) {
        // Set before the stop, because EndReads looks at it: the waiting reads then stay queued,
        // and the one being filled returns to the head of the list.
        InterlockedExchange(&chan->IsoStopped, 1);
        StopChannel(chan);
        return STATUS_SUCCESS;
    }
    InterlockedExchange(&chan->IsoStopped, 0);
    InterlockedExchange(&chan->Streaming, 1);
    ULONG port = 0;
    if (NT_SUCCESS(PortRequest(dev, IOCTL_INTERNAL_USB_GET_PORT_STATUS, &port)) && !(port & USBD_PORT_ENABLED))
        PortRequest(dev, IOCTL_INTERNAL_USB_RESET_PORT, nullptr);
    if (NT_SUCCESS(PipeRequest(dev, URB_FUNCTION_RESET_PIPE, chan->DataPipe)) &&
        NT_SUCCESS(PipeRequest(dev, URB_FUNCTION_RESET_PIPE, chan->SyncPipe)) &&
        NT_SUCCESS(dev->Callbacks.OnStopCapture(dev->Bus, dev->Cam, 0)))
        dev->Callbacks.OnStartCapture(dev->Bus, dev->Cam, 0);
    // Taken after the camera has been restarted, so that the ring is built on the pipes the device
    // record holds now.
    chan->DataPipe = dev->IsoPipe;
    chan->SyncPipe = dev->SyncPipe;
    chan->PipeType = 1;
    StartRing(chan, true);
    return STATUS_SUCCESS;
}

// Polls every two milliseconds until the count is zero. It does not keep new items from being
// queued, so the caller must have ended their sources first.
void WaitForWorkItems(Channel *chan)
{
    while (InterlockedCompareExchange(&chan->WorkItems, 0, 0) != 0)
        Delay(2);
}

// Has to run before AllocateChannel arms the watchdog, and not while the timer is set. It starts
// nothing itself.
void InitialiseChannelTimers(Channel *chan)
{
    KeInitializeTimer(&chan->Watchdog);
    KeInitializeDpc(&chan->WatchdogDpc, WatchdogDpc, chan);
}

} // namespace camframe
