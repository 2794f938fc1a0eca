// An open stream's requests: reads and writes, the serial control queue
// (state, properties, master clock), cancel and time-out, and
// SetStreamFormat. The camera's own handlers see each request first.

#include <cstring>

#include "camera/driver/framework/records.h"

namespace camframe {

namespace {

// The channel lives in the stream object's own extension, so the request must have a stream
// object; CancelRequest and RequestTimeout test for one before they call this.
Channel *ChannelOf(PHW_STREAM_REQUEST_BLOCK srb)
{
    return static_cast<Channel *>(srb->StreamObject->HwStreamExtension);
}
// For reads and writes the request extension holds a full record. ReceiveControl uses just its Srb
// and Link, to queue a control request.
Read *ReadOf(PHW_STREAM_REQUEST_BLOCK srb) { return static_cast<Read *>(srb->SRBExtension); }

// The status has to be stored first: the notification gives the request back to the class driver,
// and neither it nor its extension may be touched afterwards.
void CompleteStream(PHW_STREAM_REQUEST_BLOCK srb, NTSTATUS status)
{
    srb->Status = status;
    StreamClassStreamNotification(StreamRequestComplete, srb->StreamObject, srb);
}

// The camera's handler, when it has one, takes the request or leaves it.
bool TakenByCamera(CAMFRAME_STREAM_HANDLER handler, PHW_STREAM_REQUEST_BLOCK srb, Device *dev)
{
    if (handler == nullptr)
        return false;
    // Starts FALSE, so a handler that leaves it alone leaves the request to the framework. Once it
    // is set, the callers here neither complete nor touch the request.
    BOOLEAN handled = FALSE;
    handler(srb, dev->Cam, &handled);
    return handled != FALSE;
}

// Gives 0 without a format. A read on a direct channel is then refused, because its raw frame size
// is either 0 or larger than 0.
ULONG ImageSize(const Channel *chan) { return chan->Format != nullptr ? chan->Format->bmiHeader.biSizeImage : 0; }

NTSTATUS SetState(Channel *chan, KSSTATE state)
{
    Device *dev = chan->Dev;
    if (chan->Virtual && dev->Channels[0] == nullptr)
        return STATUS_INVALID_PARAMETER;
    NTSTATUS status = STATUS_SUCCESS;
    switch (state) {
    case KSSTATE_STOP:
        // ChannelLock belongs to the device, so starts and stops of both channels exclude each
        // other. The wait may block, which is why this must run at passive level.
        KeWaitForSingleObject(&dev->ChannelLock, Executive, KernelMode, FALSE, nullptr);
        status = StopChannel(chan);
        KeReleaseSemaphore(&dev->ChannelLock, 0, 1, FALSE);
        break;
    case KSSTATE_ACQUIRE: break;
    case KSSTATE_PAUSE:
        // Only the way up from stop or acquire restarts the numbering; a pause out of the running
        // state keeps the picture and drop counts.
        if (chan->State == KSSTATE_STOP || chan->State == KSSTATE_ACQUIRE) {
            __atomic_store_n(&chan->FramesCompleted, -1, __ATOMIC_RELAXED);
            KIRQL old;
            // The frame worker and the watchdog use the same frame information, so the counters
            // and FirstFrame change together under its lock.
            KeAcquireSpinLock(&chan->FrameInfoLock, &old);
            chan->FrameInfo.PictureNumber = 0;
            chan->FrameInfo.DropCount = 0;
            chan->FrameInfo.dwFrameFlags = 0;
            chan->FirstFrame = TRUE;
            KeReleaseSpinLock(&chan->FrameInfoLock, old);
        }
        break;
    case KSSTATE_RUN:
        // A second run request while the ring is streaming starts nothing and succeeds.
        if (!IsSet(chan->Streaming)) {
            KeWaitForSingleObject(&dev->ChannelLock, Executive, KernelMode, FALSE, nullptr);
            status = StartChannel(chan);
            KeReleaseSemaphore(&dev->ChannelLock, 0, 1, FALSE);
        }
        break;
    default: return STATUS_NOT_IMPLEMENTED;
    }
    // Recorded whatever the start or stop returned: State is the state last asked for, while
    // Streaming tells whether the channel runs. An unknown state has already returned and changes
    // nothing.
    chan->State = state;
    return status;
}

NTSTATUS GetProperty(Channel *chan, PHW_STREAM_REQUEST_BLOCK srb)
{
    STREAM_PROPERTY_DESCRIPTOR *p = srb->CommandData.PropertyInfo;
    const KSPROPERTY &property = *p->Property;
    if (property.Set == ks::PropertySetConnection) {
        if (property.Id != KSPROPERTY_CONNECTION_ALLOCATORFRAMING)
            return srb->Status;
        if (chan->Format == nullptr)
            return STATUS_INVALID_PARAMETER;
        // Asks for three buffers on the capture stream and one on the other, each the size of one
        // image of the current format.
        KSALLOCATOR_FRAMING framing{0x80000003, 1, chan->Stream == 0 ? 3u : 1u, ImageSize(chan), 0, 0};
        std::memcpy(p->PropertyInfo, &framing, sizeof framing);
        srb->ActualBytesTransferred = sizeof framing;
        return STATUS_SUCCESS;
    }
    if (property.Set == ks::PropertySetDroppedFrames && property.Id == KSPROPERTY_DROPPEDFRAMES_CURRENT &&
        chan->Stream == 0) {
        KSPROPERTY_DROPPEDFRAMES_CURRENT_S dropped{};
        dropped.Property = property;
        KIRQL old;
        // Both counters are read in one hold of the lock, so they belong to the same moment; the
        // image size comes from the format and needs no part of it.
        KeAcquireSpinLock(&chan->FrameInfoLock, &old);
        dropped.PictureNumber = chan->FrameInfo.PictureNumber;
        dropped.DropCount = chan->FrameInfo.DropCount;
        KeReleaseSpinLock(&chan->FrameInfoLock, old);
        dropped.AverageFrameSize = ImageSize(chan);
        std::memcpy(p->PropertyInfo, &dropped, sizeof dropped);
        srb->ActualBytesTransferred = sizeof dropped;
        return STATUS_SUCCESS;
    }
    return STATUS_NOT_IMPLEMENTED;
}

NTSTATUS Control(Channel *chan, PHW_STREAM_REQUEST_BLOCK srb)
{
    switch (srb->Command) {
    case SRB_GET_STREAM_STATE:
        srb->CommandData.StreamState = chan->State;
        srb->ActualBytesTransferred = sizeof(KSSTATE);
        // The state is filled in either way. The special status for pause tells the client that a
        // live source delivers no data while paused.
        return chan->State == KSSTATE_PAUSE ? STATUS_NO_DATA_DETECTED : STATUS_SUCCESS;
    case SRB_SET_STREAM_STATE: return SetState(chan, srb->CommandData.StreamState);
    case SRB_GET_STREAM_PROPERTY: return GetProperty(chan, srb);
    case SRB_INDICATE_MASTER_CLOCK:
        // Only stream 0 keeps a clock handle; on the other stream the request succeeds and stores
        // null.
        chan->MasterClock = chan->Stream == 0 ? srb->CommandData.MasterClockHandle : nullptr;
        return STATUS_SUCCESS;
    default: return STATUS_NOT_IMPLEMENTED;
    }
}

} // namespace

KS_VIDEOINFOHEADER *CopyVideoHeader(const KSDATAFORMAT *format, NTSTATUS &status)
{
    // Counts the bytes before the bitmap header. The first test asks for one ULONG more, so that
    // biSize can be read at all.
    constexpr ULONG headers = sizeof(KSDATAFORMAT) + offsetof(KS_VIDEOINFOHEADER, bmiHeader);
    if (format == nullptr || format->FormatSize < headers + sizeof(ULONG)) {
        status = STATUS_INVALID_PARAMETER;
        return nullptr;
    }
    const auto *video = reinterpret_cast<const KS_VIDEOINFOHEADER *>(format + 1);
    const ULONG biSize = video->bmiHeader.biSize;
    // The sum is taken in 64 bits, as a huge biSize would wrap in 32 and pass. With the usual
    // layout the headers take 64 + 48 = 112 bytes: a biSize of 40 needs a FormatSize of at least
    // 152, and 41 in the same 152 bytes is refused.
    if (biSize < sizeof(KS_BITMAPINFOHEADER) || static_cast<ULONGLONG>(headers) + biSize > format->FormatSize) {
        status = STATUS_INVALID_PARAMETER;
        return nullptr;
    }
    // Copies as far as biSize reaches and drops whatever follows in the format. The caller owns
    // the copy and frees it with PoolTagWdm.
    const ULONG bytes = offsetof(KS_VIDEOINFOHEADER, bmiHeader) + biSize;
    auto *copy = static_cast<KS_VIDEOINFOHEADER *>(ExAllocatePoolWithTag(NonPagedPool, bytes, PoolTagWdm));
    if (copy == nullptr) {
        status = STATUS_INSUFFICIENT_RESOURCES;
        return nullptr;
    }
    std::memcpy(copy, video, bytes);
    status = STATUS_SUCCESS;
    return copy;
}

namespace {

// A write goes out on the first bulk OUT pipe, still stream only.
void ReceiveWrite(Channel *chan, PHW_STREAM_REQUEST_BLOCK srb)
{
    Device *dev = chan->Dev;
    if (chan->Stream != 1 || dev->BulkOutPipe == NoPipe)
        return CompleteStream(srb, STATUS_NOT_IMPLEMENTED);
    PKSSTREAM_HEADER header = srb->CommandData.DataBufferArray;
    if (header == nullptr || header->Data == nullptr || header->DataUsed == 0)
        return CompleteStream(srb, STATUS_INVALID_PARAMETER);
    Read *record = ReadOf(srb);
    *record = {};
    record->Signature = SignatureRead;
    record->Srb = srb;
    // The camera is handed the address of this local, so a change to it does not alter the length
    // that WriteBulk sends.
    ULONG length = header->DataUsed;
    dev->Callbacks.OnNewFrame(dev->Cam, FrameContextOf(record), 1, &length);
    // Only a failure to post is completed here; after a success the transfer's end completes the
    // request, and a second completion would return it twice.
    if (const NTSTATUS status = WriteBulk(chan, srb, header->Data, header->DataUsed); !NT_SUCCESS(status))
        CompleteStream(srb, status);
}

} // namespace

void ReceiveData(PHW_STREAM_REQUEST_BLOCK srb)
{
    Channel *chan = ChannelOf(srb);
    Device *dev = chan->Dev;
    if (TakenByCamera(chan->CameraData, srb, dev))
        return;
    if (srb->Command == SRB_WRITE_DATA)
        return ReceiveWrite(chan, srb);
    if (srb->Command != SRB_READ_DATA)
        return CompleteStream(srb, STATUS_NOT_IMPLEMENTED);
    // A stopped stream has nothing to fill the read, so it is returned at once instead of being
    // queued.
    if (chan->State == KSSTATE_STOP)
        return CompleteStream(srb, STATUS_SUCCESS);
    if (InterlockedCompareExchange(&dev->Removed, 0, 0) != 0)
        return CompleteStream(srb, STATUS_CANCELLED);
    Read *read = ReadOf(srb);
    *read = {};
    read->Signature = SignatureRead;
    read->Srb = srb;
    PKSSTREAM_HEADER header = srb->CommandData.DataBufferArray;
    // Checked before a raw buffer is allocated, so this refusal has nothing to free.
    if (chan->Stream == 0 && header->FrameExtent < ImageSize(chan))
        return CompleteStream(srb, STATUS_INSUFFICIENT_RESOURCES);
    // Set before the read is queued; RequestTimeout reloads the counter from TimeoutOriginal each
    // time it runs out.
    srb->TimeoutOriginal = srb->TimeoutCounter = chan->Stream == 0 ? 9 : 4100;
    if (chan->Direct) {
        // A direct read receives the raw frame in the client's own buffer, so it must not exceed
        // the image: for 352 x 288 bytes, 101376 passes and 101377 is refused.
        if (chan->RawFrameSize == 0 || chan->RawFrameSize > ImageSize(chan))
            return CompleteStream(srb, STATUS_INSUFFICIENT_RESOURCES);
        read->RawBuffer = static_cast<PUCHAR>(header->Data);
        read->RawBufferSize = header->FrameExtent;
    } else {
        // This buffer belongs to the read and has to be freed when the read ends. A raw frame size
        // of 0 yields null and refuses the read like a failed allocation.
        read->RawBuffer = chan->RawFrameSize != 0
                              ? static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, chan->RawFrameSize, PoolTagWdm))
                              : nullptr;
        if (read->RawBuffer == nullptr)
            return CompleteStream(srb, STATUS_INSUFFICIENT_RESOURCES);
        read->RawBufferSize = chan->RawFrameSize;
    }
    // Must come last: once linked, the read can be taken, filled and completed by others, so
    // nothing here may touch it afterwards.
    ExInterlockedInsertTailList(&chan->Waiting, &read->Link, &chan->WaitingLock);
}

void ReceiveControl(PHW_STREAM_REQUEST_BLOCK srb)
{
    Channel *chan = ChannelOf(srb);
    Device *dev = chan->Dev;
    const UCHAR stream = chan->Stream;
    Read *link = ReadOf(srb);
    link->Srb = srb;
    KIRQL old;
    KeAcquireSpinLock(&dev->ControlLock, &old);
    // The first caller works for its stream and later ones only queue: if B and C arrive during A,
    // A's thread handles B, then C. Testing the flag and queueing under one hold means no request
    // is left behind by a worker that is just finishing.
    if (dev->ControlBusy[stream]) {
        InsertTailList(&dev->ControlQueue[stream], &link->Link);
        KeReleaseSpinLock(&dev->ControlLock, old);
        return;
    }
    dev->ControlBusy[stream] = TRUE;
    KeReleaseSpinLock(&dev->ControlLock, old);
    for (;;) {
        // Runs without the spin lock, because a state change can block on ChannelLock.
        if (!TakenByCamera(chan->CameraControl, srb, dev))
            CompleteStream(srb, Control(chan, srb));
        KeAcquireSpinLock(&dev->ControlLock, &old);
        // Finding the queue empty and clearing the flag is one step under the lock; a request
        // arriving afterwards finds the flag clear and becomes the worker itself.
        if (IsListEmpty(&dev->ControlQueue[stream])) {
            dev->ControlBusy[stream] = FALSE;
            KeReleaseSpinLock(&dev->ControlLock, old);
            return;
        }
        srb = CONTAINING_RECORD(RemoveHeadList(&dev->ControlQueue[stream]), Read, Link)->Srb;
        KeReleaseSpinLock(&dev->ControlLock, old);
    }
}

void CancelRequest(PHW_STREAM_REQUEST_BLOCK srb)
{
    if (!(srb->Flags & (SRB_HW_FLAGS_DATA_TRANSFER | SRB_HW_FLAGS_STREAM_REQUEST)) || srb->StreamObject == nullptr)
        return;
    Channel *chan = ChannelOf(srb);
    Read *read = ReadOf(srb);
    // Only reads are taken back here; a write or a control request runs to its normal end.
    if (srb->Command != SRB_READ_DATA)
        return;
    bool found = false;
    KIRQL old;
    KeAcquireSpinLock(&chan->CurrentLock, &old);
    const bool current = chan->Current == read;
    // A still read on a bulk pipe stays current until its transfer is back:
    // the bus may still be writing its buffer.
    if (current && chan->PipeType == 1) {
        // Whoever takes the read off under the lock owns its completion, so clearing Current keeps
        // others from completing it too.
        chan->Current = nullptr;
        found = true;
    }
    KeReleaseSpinLock(&chan->CurrentLock, old);
    if (current && chan->PipeType == 2)
        return CancelStillRead(chan, read);
    if (!found) {
        KeAcquireSpinLock(&chan->WaitingLock, &old);
        // Searches by address rather than unlinking blindly: a read that has already left the
        // queue has links that no longer belong to it.
        for (PLIST_ENTRY e = chan->Waiting.Flink; e != &chan->Waiting; e = e->Flink) {
            if (e == &read->Link) {
                RemoveEntryList(e);
                found = true;
                break;
            }
        }
        KeReleaseSpinLock(&chan->WaitingLock, old);
    }
    // Someone else has taken the read and will complete it; freeing or completing it here would do
    // so twice.
    if (!found)
        return;
    // A direct read's raw buffer is the client's memory and is not freed.
    if (!chan->Direct && read->RawBuffer != nullptr)
        ExFreePoolWithTag(read->RawBuffer, PoolTagWdm);
    read->RawBuffer = nullptr;
    srb->CommandData.DataBufferArray->DataUsed = 0;
    CompleteStream(srb, STATUS_CANCELLED);
}

void RequestTimeout(PHW_STREAM_REQUEST_BLOCK srb)
{
    if ((srb->Flags & (SRB_HW_FLAGS_DATA_TRANSFER | SRB_HW_FLAGS_STREAM_REQUEST)) && srb->StreamObject != nullptr) {
        Channel *chan = ChannelOf(srb);
        Device *dev = chan->Dev;
        KIRQL old;
        KeAcquireSpinLock(&chan->CurrentLock, &old);
        // A bulk channel counts as stuck only with a read being filled; without one, silence on
        // the pipe is normal.
        const bool bulkPending = chan->PipeType == 2 && chan->Current != nullptr;
        KeReleaseSpinLock(&chan->CurrentLock, old);
        // The pipe is reset only where data is due: device started, stream running on a channel
        // that is not virtual, and not halted through IsoStopped.
        if (dev->State == DeviceStarted && chan->State == KSSTATE_RUN && !chan->Virtual &&
            InterlockedCompareExchange(&chan->IsoStopped, 0, 0) == 0 && (chan->PipeType == 1 || bulkPending))
            QueuePipeReset(chan);
    }
    // A read never times out by itself.
    srb->TimeoutCounter = srb->TimeoutOriginal;
}

// Returns 1 when the format was taken, or 0 with the reason in the request's status.
ULONG SetStreamFormat(PVOID, PHW_STREAM_REQUEST_BLOCK srb)
{
    Channel *chan = ChannelOf(srb);
    const KSDATAFORMAT *format = srb->CommandData.OpenFormat;
    if (format == nullptr || !(format->Specifier == ks::FormatVideoInfo)) {
        srb->Status = STATUS_INVALID_PARAMETER;
        return 0;
    }
    NTSTATUS status;
    // The copy is made before the old format is freed, so a refused format leaves the channel with
    // the one it had.
    KS_VIDEOINFOHEADER *copy = CopyVideoHeader(format, status);
    if (copy == nullptr) {
        srb->Status = status;
        return 0;
    }
    if (chan->Format != nullptr)
        ExFreePoolWithTag(chan->Format, PoolTagWdm);
    chan->Format = copy;
    return 1;
}

} // namespace camframe
