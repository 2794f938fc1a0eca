#pragma once

// The framework's own records: the device (start of the device extension,
// the camera's context behind it), the channel of an open stream, the read
// (request extension, the camera's frame context behind it), the
// isochronous ring slot and the pipe table.

#include <type_traits>

#include "camera/driver/framework/camframe.h"
#include "platform/kernel/executive.h"

namespace camframe {

constexpr ULONG SignatureDevice = 0x45564544;   // "DEVE"
constexpr ULONG SignatureChannel = 0x4348414E;  // "NAHC"
constexpr ULONG SignatureRead = 0x45425253;     // "SRBE"
constexpr ULONG SignatureTransfer = 0x5452414E; // "NART"
constexpr ULONG PoolTagWdm = kernel::PoolTag("Wdm ");

constexpr ULONG PacketsPerSlot = 32;
constexpr ULONG SlotsPerChannel = 2;
constexpr LONG NoPipe = -1;
constexpr UCHAR NoStream = 0xFF;

enum DeviceState : LONG { DeviceReleased = 0, DeviceInitialising = 1, DeviceStarted = 2 };

struct Channel;
struct Device;

struct Pipe {
    UCHAR TransferType;
    UCHAR Direction; // 1 IN
    USHORT MaximumPacketSize;
    UCHAR Association;
    UCHAR Flag;
};

struct Slot {
    ULONG Signature;
    Device *Dev;
    Channel *Chan;
    // Requests with the bus until their completion routine has ended, and
    // an armed re-post until it has run: the slot is idle, and may be
    // freed, only at 0.
    LONG Pending;
    PUCHAR Buffer; // sync area (32 bytes) then the data area
    PURB Urb;
    PIRP Irp;
    PURB SyncUrb; // with a sync pipe only
    PIRP SyncIrp;
    // Requests of the slot not yet back: the last one back processes.
    LONG Outstanding;
    KTIMER Repost;
    KDPC RepostDpc;
    LONG RepostRunning;
};

struct Read {
    ULONG Signature;
    LIST_ENTRY Link;
    PHW_STREAM_REQUEST_BLOCK Srb;
    ULONG PacketCount;
    PUCHAR RawBuffer;
    ULONG RawBufferSize;
    ULONG FrameLength;
    ULONG BytesReceived;
    ULONG WriteOffset;
    UCHAR Drop;
    // The camera's frame context follows, aligned.
};

constexpr ULONG ChannelStopRequested = 0x1;
constexpr ULONG ChannelDrainRequested = 0x4;
constexpr ULONG ChannelWatchdogArmed = 0x8;

struct Channel {
    ULONG Signature;
    Device *Dev;
    UCHAR Stream;
    UCHAR PipeType; // 1 isochronous, 2 bulk
    LONG DataPipe;
    LONG SyncPipe;
    LONG Flags;
    LONG Error;
    LONG Streaming;
    BOOLEAN Allocated;
    BOOLEAN Virtual;
    BOOLEAN StillPicture;
    LONG IsoStopped;
    BOOLEAN FirstFrame;
    BOOLEAN Direct;
    KEVENT StopEvent;
    KEVENT DrainEvent;
    KTIMER Watchdog;
    KDPC WatchdogDpc;
    LONG WatchdogRunning;
    Slot Slots[SlotsPerChannel];
    // Frame and still work items queued and not yet done: the close waits
    // for them.
    LONG WorkItems;
    KSPIN_LOCK CurrentLock;
    Read *Current;
    KSPIN_LOCK WaitingLock;
    LIST_ENTRY Waiting;
    ULONG RawFrameSize;
    KSEMAPHORE WorkerLock;
    HANDLE MasterClock;
    // The frame information and the start time, kept by the frame worker
    // and the watchdog alike.
    KSPIN_LOCK FrameInfoLock;
    KS_FRAME_INFO FrameInfo;
    LONGLONG FramesCompleted;
    LONGLONG StartTime;
    KS_VIDEOINFOHEADER *Format; // the copy, with the bitmap header's own size
    KSSTATE State;
    PHW_STREAM_OBJECT StreamObject;
    KSDATAFORMAT *OpenFormat;
    CAMFRAME_STREAM_HANDLER CameraData;
    CAMFRAME_STREAM_HANDLER CameraControl;
};

struct Device {
    ULONG Signature;
    Channel *Channels[2];
    LIST_ENTRY ControlQueue[2];
    BOOLEAN ControlBusy[2];
    KSPIN_LOCK ControlLock;
    KSPIN_LOCK WorkerHandoffLock;
    KSEMAPHORE ChannelLock;
    KSEMAPHORE UsbLock;
    ULONG StreamCount;
    LONG State;
    LONG OpenCount[2];
    PDEVICE_OBJECT Bus;
    PDEVICE_OBJECT ClassDevice;
    PDEVICE_OBJECT Lower;
    USBD_CONFIGURATION_HANDLE Configuration;
    PUSB_DEVICE_DESCRIPTOR DeviceDescriptor;
    PUSBD_INTERFACE_INFORMATION Interface;
    LONG SyncPipe;
    LONG IsoPipe;
    UCHAR IsoStream;
    LONG BulkPipe;
    UCHAR BulkStream;
    LONG BulkOutPipe; // the first bulk OUT pipe, for writes
    BOOLEAN SharedPipe;
    LONG Removed;
    ULONG PowerState;
    ULONG ControlFlags;
    CAMFRAME_CALLBACKS Callbacks;
    ULONG Version;
    Pipe *Pipes;
    ULONG PipeCount;
    PVOID Bulk; // the pending bulk or interrupt transfer of each pipe
    LONG ResetPending[2];
    LONG EventEnables;
    PVOID Cam; // the camera's context, right behind this record
};

// The flags that completion routines and deferred calls change, read as
// they write them.
inline bool IsSet(const LONG &flag) { return InterlockedCompareExchange(const_cast<LONG *>(&flag), 0, 0) != 0; }

// The record lengths the device extension and request extension need.
constexpr ULONG AlignUp(ULONG n) { return (n + 15) & ~ULONG{15}; }
constexpr ULONG DeviceRecordSize = AlignUp(sizeof(Device));
constexpr ULONG ReadRecordSize = AlignUp(sizeof(Read));

Device *DeviceOf(PVOID cam);
inline PVOID FrameContextOf(Read *read) { return reinterpret_cast<PUCHAR>(read) + ReadRecordSize; }
inline PKSSTREAM_HEADER HeaderOf(Read *read) { return read->Srb->CommandData.DataBufferArray; }

// What is done later at passive level from a work queue: the call gets a copy
// of what was asked, which goes once the call returned. `pending`, where
// given, counts the item from before it is queued until after its memory is
// given back; `queueLock`, where given, is held while it is queued (the
// caller at dispatch level). False when there is no memory for it.
template <typename Asked, typename Call>
bool QueueWork(WORK_QUEUE_TYPE queue, const Asked &asked, Call, LONG *pending = nullptr,
               PKSPIN_LOCK queueLock = nullptr)
{
    static_assert(std::is_empty_v<Call>, "the work keeps only what was asked");
    struct Work {
        WORK_QUEUE_ITEM Item;
        LONG *Pending;
        Asked Copy;
    };
    auto *work = static_cast<Work *>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Work), PoolTagWdm));
    if (work == nullptr)
        return false;
    *work = {{}, pending, asked};
    if (pending != nullptr)
        InterlockedIncrement(pending);
    ExInitializeWorkItem(
        &work->Item,
        [](PVOID parameter) {
            auto *w = static_cast<Work *>(parameter);
            LONG *counted = w->Pending;
            Call{}(w->Copy);
            ExFreePoolWithTag(w, PoolTagWdm);
            if (counted != nullptr)
                InterlockedDecrement(counted);
        },
        work);
    if (queueLock != nullptr)
        KeAcquireSpinLockAtDpcLevel(queueLock);
    ExQueueWorkItem(&work->Item, queue);
    if (queueLock != nullptr)
        KeReleaseSpinLockFromDpcLevel(queueLock);
    return true;
}

// What an entry asked for at dispatch level, done later from the delayed
// work queue.
template <typename Asked, typename Call>
bool QueueDelayedWork(const Asked &asked, Call call)
{
    return QueueWork(DelayedWorkQueue, asked, call);
}

// A channel's frame or still work, from the critical work queue, counted in
// the channel's WorkItems, which its stop waits out.
template <typename Asked, typename Call>
bool QueueChannelWork(Channel *chan, const Asked &asked, Call call, PKSPIN_LOCK queueLock = nullptr)
{
    return QueueWork(CriticalWorkQueue, asked, call, &chan->WorkItems, queueLock);
}

// usb.cpp
NTSTATUS SyncRequest(Device *dev, PURB urb);
NTSTATUS Configure(Device *dev);
NTSTATUS PipeRequest(Device *dev, USHORT function, LONG pipe);
NTSTATUS PortRequest(Device *dev, ULONG code, PULONG status);
void ReleaseUsb(Device *dev);
USBD_PIPE_HANDLE PipeHandle(Device *dev, LONG pipe);

// channel.cpp
NTSTATUS AllocateChannel(Channel *chan);
NTSTATUS ReleaseChannel(Channel *chan);
NTSTATUS StartChannel(Channel *chan);
NTSTATUS StopChannel(Channel *chan);
void StartRing(Channel *chan, bool rebuild);
// A slot's 32 packets into frames, after both its requests came back.
void ProcessPackets(Slot *slot);
void QueuePipeReset(Channel *chan);
// The camera turns a read's raw frame, received bytes in the given packets,
// into the read's data buffer; returned: the bytes it holds then.
NTSTATUS ConvertFrame(Channel *chan, Read *read, ULONG packets, ULONG received, ULONG &returned);
void CompleteRead(Channel *chan, Read *read, NTSTATUS status, ULONG bytes);
void CompleteWaitingReads(Channel *chan, NTSTATUS status);
NTSTATUS SetIsoStreamState(PVOID cam, BOOLEAN stop);
void InitialiseChannelTimers(Channel *chan);
// Waits until no frame or still work item of the channel is queued.
void WaitForWorkItems(Channel *chan);

// bulk.cpp
PVOID AllocatePipeSlots();
NTSTATUS ReadInterruptPipe(PVOID cam, ULONG pipe, PVOID buffer, ULONG length, CAMFRAME_COMPLETION completion,
                           PVOID context, BOOLEAN repost);
NTSTATUS BulkTransfer(PVOID cam, ULONG pipe, PVOID buffer, ULONG length, CAMFRAME_COMPLETION completion, PVOID context);
NTSTATUS CancelBulkTransfer(PVOID cam, ULONG pipe);
// Whether a bulk or interrupt transfer is pending on the pipe.
bool TransferPending(Device *dev, LONG pipe);
// A write request's buffer on the bulk OUT pipe; the transfer's end
// completes the request.
NTSTATUS WriteBulk(Channel *chan, PHW_STREAM_REQUEST_BLOCK srb, PVOID buffer, ULONG length);
// Takes every pending transfer off its pipe, to post it again after a
// setting change; and posts them again.
NTSTATUS ParkTransfers(Device *dev);
void RepostParkedTransfers(Device *dev);
// The still read a bulk transfer fills, taken back: its transfer is
// cancelled from a work item, which completes the read.
void CancelStillRead(Channel *chan, Read *read);
// At a stop: the channel's still read ends cancelled, its transfer taken
// back first.
void EndStillRead(Channel *chan);
// Before the device's records go: nothing stays with the bus.
void CancelAllTransfers(Device *dev);

// stream.cpp
void ReceiveData(PHW_STREAM_REQUEST_BLOCK srb);
void ReceiveControl(PHW_STREAM_REQUEST_BLOCK srb);
void CancelRequest(PHW_STREAM_REQUEST_BLOCK srb);
void RequestTimeout(PHW_STREAM_REQUEST_BLOCK srb);
ULONG SetStreamFormat(PVOID cam, PHW_STREAM_REQUEST_BLOCK srb);
// A copy of the format's video header, checked: 40 <= biSize and the
// format holds the headers; none with the status otherwise.
KS_VIDEOINFOHEADER *CopyVideoHeader(const KSDATAFORMAT *format, NTSTATUS &status);

} // namespace camframe
