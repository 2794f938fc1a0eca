// The framework's entry, the adapter requests the camera passes on, and the
// callback registration.

#include <cstring>

#include "camera/driver/framework/records.h"

namespace camframe {

namespace {

// The count of 3 that opens the topology below must match this array, and the pointer there refers
// to it directly, so both have to stay alive while the driver is loaded.
const GUID categories[] = {ks::CategoryVideo, ks::PinVideoStill, ks::CategoryCapture};
const KSTOPOLOGY Topology = {3, categories, 0, nullptr, 0, nullptr, nullptr, 0};

// Keeps a running count of enabled listeners, raised on each enable and lowered on each disable.
// The interrupt path in the bulk code reads the count and signals the still event only while it is
// not zero. Interlocked steps keep the count right when requests overlap.
NTSTATUS EventRoutine(HW_EVENT_DESCRIPTOR *event)
{
    auto *dev = static_cast<Device *>(event->DeviceExtension);
    if (event->Enable)
        InterlockedIncrement(&dev->EventEnables);
    else
        InterlockedDecrement(&dev->EventEnables);
    return STATUS_SUCCESS;
}

// The single item has event id 0, the same id the bulk code passes when it signals this set after
// an interrupt read.
const KSEVENT_ITEM StillEvent[] = {{0, 0, 0, nullptr, nullptr, nullptr}};
const KSEVENT_SET deviceEvents[] = {{&ks::EventSetVidCapToSti, 1, StillEvent}};

// Non-null handlers mark what can be read.
PVOID const Readable = reinterpret_cast<PVOID>(1);
const KSPROPERTY_ITEM FramingItem[] = {{KSPROPERTY_CONNECTION_ALLOCATORFRAMING, Readable, sizeof(KSPROPERTY),
                                        sizeof(KSALLOCATOR_FRAMING), nullptr, nullptr, 0, nullptr, nullptr, 0}};
const KSPROPERTY_ITEM DroppedItem[] = {
    {KSPROPERTY_DROPPEDFRAMES_CURRENT, Readable, sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S),
     sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S), nullptr, nullptr, 0, nullptr, nullptr, 0}};
// StreamInformation reports this table with a fixed length of 2, so a set added here needs that
// number raised as well.
const KSPROPERTY_SET StreamProperties[] = {{&ks::PropertySetConnection, 1, FramingItem, 0, nullptr},
                                           {&ks::PropertySetDroppedFrames, 1, DroppedItem, 0, nullptr}};

// The functions are matched to the interface's members by position, so their order is part of the
// contract. The empty header is never handed out: UnknownCommand puts the asker's own header back
// over it.
CAMFRAME_INTERFACE theInterface = {
    {}, ReadInterruptPipe, BulkTransfer, SetStreamFormat, SetIsoStreamState, CancelBulkTransfer};

// The status has to be in the request before the notification, which hands the request back to the
// stream class. After that the request must not be touched.
void Complete(PHW_STREAM_REQUEST_BLOCK srb, NTSTATUS status)
{
    srb->Status = status;
    StreamClassDeviceNotification(DeviceRequestComplete, srb->HwDeviceExtension, srb);
}

// The order matters. Cancelling first runs the completions of pending transfers, which call into
// the camera's context, so the camera must not have been uninitialised yet. The USB side goes
// last, since both earlier steps may still need it. The status returned is the camera's.
NTSTATUS Release(Device *dev)
{
    CancelAllTransfers(dev);
    const NTSTATUS status = dev->Callbacks.OnUninitialize(dev->Bus, dev->Cam);
    ReleaseUsb(dev);
    return status;
}

// StopChannel is called with ChannelLock held here, as it is in CloseStream. The lock is taken and
// dropped for each channel in turn, and streams that are closed or not streaming are passed over.
void StopStreaming(Device *dev)
{
    for (Channel *chan : dev->Channels) {
        if (chan != nullptr && IsSet(chan->Streaming)) {
            KeWaitForSingleObject(&dev->ChannelLock, Executive, KernelMode, FALSE, nullptr);
            StopChannel(chan);
            KeReleaseSemaphore(&dev->ChannelLock, 0, 1, FALSE);
        }
    }
}

// Brings the device record from blank to started. The callbacks must be in place before Configure
// runs, and the state becomes DeviceStarted only once queues, locks and counters are ready.
NTSTATUS Initialize(Device *dev, PHW_STREAM_REQUEST_BLOCK srb, const CAMFRAME_CALLBACKS *fallback)
{
    PORT_CONFIGURATION_INFORMATION *config = srb->CommandData.ConfigInfo;
    if (config->NumberOfAccessRanges > 0)
        return STATUS_NO_SUCH_DEVICE;
    config->ClassDeviceObject->Flags = (config->ClassDeviceObject->Flags | DO_DIRECT_IO) & ~DO_DEVICE_INITIALIZING;
    dev->Signature = SignatureDevice;
    dev->Bus = config->PhysicalDeviceObject;
    dev->ClassDevice = config->ClassDeviceObject;
    dev->Lower = config->RealPhysicalDeviceObject != nullptr ? config->RealPhysicalDeviceObject : dev->Bus;
    // A camera that registered its table with a matching version before passing this request on
    // keeps that table; otherwise the fallback is copied in.
    if (dev->Version != CAMFRAME_VERSION && fallback != nullptr)
        dev->Callbacks = *fallback;
    dev->StreamCount = 1;
    dev->Channels[0] = dev->Channels[1] = nullptr;
    dev->PowerState = PowerDeviceD0;
    dev->State = DeviceInitialising;
    // A device that fails to start keeps none of what its configuration
    // took: no release comes for it.
    if (const NTSTATUS status = Configure(dev); !NT_SUCCESS(status)) {
        ReleaseUsb(dev);
        return status;
    }
    dev->OpenCount[0] = dev->OpenCount[1] = 0;
    // A negative value means no reset is pending. CloseStream waits for that value, so starting
    // from 0 would make the first close wait.
    dev->ResetPending[0] = dev->ResetPending[1] = -1;
    // Room for one header followed by one information record per stream, which is the layout
    // StreamInformation fills in. With two streams that is the header plus two records.
    config->StreamDescriptorSize = dev->StreamCount * sizeof(HW_STREAM_INFORMATION) + sizeof(HW_STREAM_HEADER);
    for (int i = 0; i < 2; ++i) {
        InitializeListHead(&dev->ControlQueue[i]);
        dev->ControlBusy[i] = FALSE;
    }
    KeInitializeSpinLock(&dev->ControlLock);
    KeInitializeSpinLock(&dev->WorkerHandoffLock);
    InterlockedExchange(&dev->Removed, 0);
    dev->EventEnables = 0;
    dev->State = DeviceStarted;
    return STATUS_SUCCESS;
}

void StreamInformation(Device *dev, PHW_STREAM_REQUEST_BLOCK srb)
{
    auto *d = static_cast<HW_STREAM_DESCRIPTOR *>(srb->CommandData.StreamBuffer);
    HW_STREAM_HEADER &h = d->StreamHeader;
    h.NumberOfStreams = dev->StreamCount;
    h.SizeOfHwStreamInformation = sizeof(HW_STREAM_INFORMATION);
    h.Topology = const_cast<KSTOPOLOGY *>(&Topology);
    // The event table is offered only when the camera asked for events at registration. The bulk
    // code tests the same flag before it signals.
    if (dev->ControlFlags & CAMFRAME_CF_EVENTS) {
        h.NumDevEventArrayEntries = 1;
        h.DeviceEventsArray = const_cast<KSEVENT_SET *>(deviceEvents);
        h.DeviceEventRoutine = EventRoutine;
    }
    for (ULONG i = 0; i < dev->StreamCount; ++i) {
        HW_STREAM_INFORMATION &s = d->StreamInfo[i];
        s.NumberOfPossibleInstances = 1;
        s.DataFlow = KSPIN_DATAFLOW_OUT;
        s.DataAccessible = TRUE;
        s.Category = s.Name = i == 0 ? &ks::PinVideoCapture : &ks::PinVideoStill;
        s.NumStreamPropArrayEntries = 2;
        s.StreamPropertiesArray = StreamProperties;
    }
}

NTSTATUS OpenStream(Device *dev, PHW_STREAM_REQUEST_BLOCK srb)
{
    PHW_STREAM_OBJECT object = srb->StreamObject;
    const ULONG stream = object->StreamNumber;
    // Each stream takes one open at a time. The test against 1 also guards the two-element arrays,
    // whatever StreamCount says.
    if (stream >= dev->StreamCount || stream > 1 || dev->OpenCount[stream] != 0)
        return STATUS_INVALID_PARAMETER;
    auto *chan = static_cast<Channel *>(object->HwStreamExtension);
    const auto *format = srb->CommandData.OpenFormat;
    NTSTATUS status;
    // The channel keeps its own copy of the format. From here on each failing path has to free it,
    // and after a successful open CloseStream does.
    KS_VIDEOINFOHEADER *copy = CopyVideoHeader(format, status);
    if (copy == nullptr)
        return status;
    bool isVirtual = false;
    // A still stream that shares the capture pipe has no pipe of its own, so it can open only
    // while the capture stream is open. If the camera set the same-format flag, the two bitmap
    // headers must also match byte for byte. The sizes are compared first, so the byte comparison
    // covers the same length on both sides.
    if (stream == 1 && dev->SharedPipe) {
        isVirtual = true;
        Channel *capture = dev->Channels[0];
        const bool same = capture != nullptr && capture->Format != nullptr &&
                          capture->Format->bmiHeader.biSize == copy->bmiHeader.biSize &&
                          std::memcmp(&capture->Format->bmiHeader, &copy->bmiHeader, copy->bmiHeader.biSize) == 0;
        if (capture == nullptr || ((dev->ControlFlags & CAMFRAME_CF_SAME_FORMAT) && !same)) {
            ExFreePoolWithTag(copy, PoolTagWdm);
            return STATUS_INVALID_PARAMETER;
        }
    }
    KeWaitForSingleObject(&dev->ChannelLock, Executive, KernelMode, FALSE, nullptr);
    std::memset(chan, 0, sizeof *chan);
    chan->Signature = SignatureChannel;
    chan->Dev = dev;
    chan->Stream = static_cast<UCHAR>(stream);
    chan->Virtual = isVirtual;
    // Bit 0 of the control flags stands for stream 0 and bit 1 for stream 1. Flags of 2 give 2 >>
    // 0 & 1 = 0 for capture and 2 >> 1 & 1 = 1 for still. A direct still read skips the camera's
    // conversion.
    chan->Direct = (dev->ControlFlags >> stream) & 1;
    chan->OpenFormat = srb->CommandData.OpenFormat;
    chan->StreamObject = object;
    chan->DataPipe = chan->SyncPipe = NoPipe;
    chan->Format = copy;
    InitializeListHead(&chan->Waiting);
    KeInitializeSpinLock(&chan->CurrentLock);
    KeInitializeSpinLock(&chan->WaitingLock);
    KeInitializeSpinLock(&chan->FrameInfoLock);
    // One unit, free at the start, makes this a lock that workers hold at passive level while a
    // frame is converted.
    KeInitializeSemaphore(&chan->WorkerLock, 1, 1);
    KeInitializeEvent(&chan->StopEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&chan->DrainEvent, NotificationEvent, FALSE);
    InitialiseChannelTimers(chan);
    // The channel is published only after its lists, locks and events are set up, because other
    // code finds channels through this array.
    dev->Channels[stream] = chan;
    status = AllocateChannel(chan);
    KeReleaseSemaphore(&dev->ChannelLock, 0, 1, FALSE);
    // Undoes the open: the channel leaves the array before its format is freed. The caller sees an
    // invalid parameter whatever the allocation reported.
    if (!NT_SUCCESS(status)) {
        dev->Channels[stream] = nullptr;
        ExFreePoolWithTag(copy, PoolTagWdm);
        chan->Format = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    // The camera's handlers, as it set them before passing the open on, go
    // ahead of the framework's.
    chan->CameraData = CamframeStreamHandler(object->ReceiveDataPacket);
    chan->CameraControl = CamframeStreamHandler(object->ReceiveControlPacket);
    object->ReceiveDataPacket = ReceiveData;
    object->ReceiveControlPacket = ReceiveControl;
    object->HwClockObject = {};
    object->Dma = FALSE;
    object->Pio = TRUE;
    object->StreamHeaderMediaSpecific = sizeof(KS_FRAME_INFO);
    chan->State = KSSTATE_STOP;
    chan->FrameInfo.ExtendedHeaderSize = sizeof(KS_FRAME_INFO);
    // Set last, so an open that failed earlier leaves the stream free to be opened again.
    dev->OpenCount[stream] = 1;
    return STATUS_SUCCESS;
}

// Stops the channel and cancels its waiting reads under ChannelLock, then waits without the lock
// for resets and work items. The last close also carries out a release that was put off while
// streams were open.
NTSTATUS CloseStream(Device *dev, PHW_STREAM_REQUEST_BLOCK srb)
{
    auto *chan = static_cast<Channel *>(srb->StreamObject->HwStreamExtension);
    const UCHAR stream = chan->Stream;
    KeWaitForSingleObject(&dev->ChannelLock, Executive, KernelMode, FALSE, nullptr);
    StopChannel(chan);
    if (chan->Allocated)
        ReleaseChannel(chan);
    dev->OpenCount[stream] = 0;
    CompleteWaitingReads(chan, STATUS_CANCELLED);
    KeReleaseSemaphore(&dev->ChannelLock, 0, 1, FALSE);
    // Comparing with 0 and exchanging 0 changes nothing and serves as an atomic read. The loop
    // runs until the value turns negative.
    while (InterlockedCompareExchange(&dev->ResetPending[stream], 0, 0) >= 0) {
        LARGE_INTEGER interval;
        // A negative interval is relative and counts units of 100 ns, so -20000 is a pause of 2
        // ms.
        interval.QuadPart = -2 * 10000;
        KeDelayExecutionThread(KernelMode, FALSE, &interval);
    }
    // Queued work still uses the channel, so it must finish before the format is freed and the
    // channel is dropped.
    WaitForWorkItems(chan);
    if (chan->Format != nullptr)
        ExFreePoolWithTag(chan->Format, PoolTagWdm);
    chan->Format = nullptr;
    dev->Channels[stream] = nullptr;
    if (dev->OpenCount[0] == 0 && dev->OpenCount[1] == 0 && dev->State == DeviceReleased)
        Release(dev);
    return STATUS_SUCCESS;
}

// Only direct moves between D0 and D3 call the camera; other valid moves are just recorded. If the
// port status cannot be read on the way up, the old power state stays recorded.
NTSTATUS ChangePower(Device *dev, DEVICE_POWER_STATE next)
{
    const auto current = static_cast<DEVICE_POWER_STATE>(dev->PowerState);
    if (next == current)
        return STATUS_SUCCESS;
    if (next < PowerDeviceD0 || next > PowerDeviceD3)
        return STATUS_INVALID_PARAMETER;
    Channel *capture = dev->Channels[0];
    const bool iso = capture != nullptr && capture->PipeType == 1;
    if (next == PowerDeviceD0 && current == PowerDeviceD3) {
        ULONG port = 0;
        if (const NTSTATUS status = PortRequest(dev, IOCTL_INTERNAL_USB_GET_PORT_STATUS, &port); !NT_SUCCESS(status))
            return status;
        // The camera's state is restored only on an enabled port. The isochronous stream restarts
        // after that, and only if it was stopped.
        if (port & USBD_PORT_ENABLED) {
            dev->Callbacks.OnRestoreState(dev->Bus, dev->Cam);
            if (iso && IsSet(capture->IsoStopped))
                SetIsoStreamState(dev->Cam, FALSE);
        }
    } else if (next == PowerDeviceD3 && current == PowerDeviceD0) {
        // Going down, the stream is halted before the camera stops capturing, and its state is
        // saved last.
        if (iso) {
            if (!IsSet(capture->IsoStopped))
                SetIsoStreamState(dev->Cam, TRUE);
            dev->Callbacks.OnStopCapture(dev->Bus, dev->Cam, 0);
        }
        dev->Callbacks.OnSaveState(dev->Bus, dev->Cam);
    }
    dev->PowerState = next;
    return STATUS_SUCCESS;
}

NTSTATUS UnknownCommand(PHW_STREAM_REQUEST_BLOCK srb)
{
    PIRP irp = srb->Irp;
    PIO_STACK_LOCATION stack = irp != nullptr ? IoGetCurrentIrpStackLocation(irp) : nullptr;
    if (stack == nullptr || stack->MajorFunction != IRP_MJ_PNP)
        return STATUS_NOT_IMPLEMENTED;
    // Complete writes the status back into the request, so returning the present one leaves it
    // unchanged.
    if (stack->MinorFunction == IRP_MN_REMOVE_DEVICE)
        return srb->Status;
    if (stack->MinorFunction != IRP_MN_QUERY_INTERFACE)
        return STATUS_NOT_IMPLEMENTED;
    const auto &query = stack->Parameters.QueryInterface;
    if (query.InterfaceType == nullptr || !(*query.InterfaceType == CAMFRAME_INTERFACE_GUID) ||
        query.Size != sizeof(CAMFRAME_INTERFACE) || query.Version != CAMFRAME_VERSION || query.Interface == nullptr)
        return STATUS_INVALID_PARAMETER_1;
    auto *answer = reinterpret_cast<CAMFRAME_INTERFACE *>(query.Interface);
    // The asker's header is saved across the copy, which would otherwise wipe its context and
    // reference routines. Only size and version are then set.
    const INTERFACE header = answer->Header;
    *answer = theInterface;
    answer->Header = header;
    answer->Header.Size = sizeof(CAMFRAME_INTERFACE);
    answer->Header.Version = CAMFRAME_VERSION;
    return STATUS_SUCCESS;
}

} // namespace

// Undoes the offset that CamFrameReceivePacket adds: the camera's context lies directly behind the
// framework's record in one device extension.
Device *DeviceOf(PVOID cam) { return reinterpret_cast<Device *>(static_cast<PUCHAR>(cam) - DeviceRecordSize); }

} // namespace camframe

using namespace camframe;

NTSTATUS CamFrameDriverEntry(PVOID driverObject, PVOID registryPath, ULONG cameraContextSize, ULONG frameContextSize,
                             PHW_RECEIVE_DEVICE_SRB cameraRequestHandler)
{
    HW_INITIALIZATION_DATA data{};
    data.HwInitializationDataSize = sizeof data;
    data.HwReceivePacket = cameraRequestHandler;
    data.HwCancelPacket = CancelRequest;
    data.HwRequestTimeoutHandler = RequestTimeout;
    data.DeviceExtensionSize = DeviceRecordSize + cameraContextSize;
    data.PerRequestExtensionSize = ReadRecordSize + frameContextSize;
    data.PerStreamExtensionSize = sizeof(Channel);
    data.BufferAlignment = 3;
    // The stream class then does not serialise calls into the driver, which is why the framework
    // needs its own locks.
    data.TurnOffSynchronization = TRUE;
    return StreamClassRegisterAdapter(driverObject, registryPath, &data);
}

// Returns the framework's version even when nothing was registered, so a caller can detect a
// mismatch. The table is copied and need not outlive the call.
ULONG CamFrameRegisterCallbacks(PVOID cam, const CAMFRAME_CALLBACKS *table, ULONG version, ULONG controlFlags)
{
    if (version == CAMFRAME_VERSION && table != nullptr) {
        Device *dev = DeviceOf(cam);
        dev->Callbacks = *table;
        dev->Version = CAMFRAME_VERSION;
        dev->ControlFlags = controlFlags;
    }
    return CAMFRAME_VERSION;
}

PVOID CamFrameReceivePacket(PHW_STREAM_REQUEST_BLOCK srb, const CAMFRAME_CALLBACKS *fallback, PDEVICE_OBJECT *bus,
                            BOOLEAN needsCompletion)
{
    auto *dev = static_cast<Device *>(srb->HwDeviceExtension);
    // Written once, at the first request, before any stream runs: the frame
    // workers read it without a lock.
    if (dev->Cam == nullptr)
        dev->Cam = reinterpret_cast<PUCHAR>(dev) + DeviceRecordSize;
    // The bus is filled in ahead of Initialize, so a camera that asks for it without completion
    // already gets it at this request.
    if (srb->Command == SRB_INITIALIZE_DEVICE && dev->Bus == nullptr)
        dev->Bus = srb->CommandData.ConfigInfo->PhysicalDeviceObject;
    if (bus != nullptr)
        *bus = dev->Bus;
    // Without completion the call is only a lookup of context and bus; the request stays with the
    // caller.
    if (!needsCompletion)
        return dev->Cam;
    NTSTATUS status = STATUS_SUCCESS;
    switch (srb->Command) {
    case SRB_GET_STREAM_INFO: StreamInformation(dev, srb); break;
    case SRB_OPEN_STREAM: status = OpenStream(dev, srb); break;
    case SRB_CLOSE_STREAM: status = CloseStream(dev, srb); break;
    case SRB_INITIALIZE_DEVICE: status = Initialize(dev, srb, fallback); break;
    case SRB_CHANGE_POWER_STATE: status = ChangePower(dev, srb->CommandData.DeviceState); break;
    case SRB_UNINITIALIZE_DEVICE:
        StopStreaming(dev);
        // From here the bulk code refuses to send or start transfers. With a stream still open,
        // the release waits for the last CloseStream.
        dev->State = DeviceReleased;
        if (dev->OpenCount[0] == 0 && dev->OpenCount[1] == 0)
            status = Release(dev);
        break;
    case SRB_UNKNOWN_DEVICE_COMMAND: status = UnknownCommand(srb); break;
    case SRB_PAGING_OUT_DRIVER: break;
    case SRB_SURPRISE_REMOVAL:
        // Set before streaming stops, so new bulk and interrupt requests are already turned away.
        // The release itself is left to the uninitialize request.
        InterlockedExchange(&dev->Removed, 1);
        StopStreaming(dev);
        break;
    default: status = STATUS_NOT_IMPLEMENTED; break;
    }
    Complete(srb, status);
    return dev->Cam;
}
