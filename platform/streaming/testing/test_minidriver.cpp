/*
 * Plays a capture device for the stream class, with one static Device holding the script, the log,
 * the queue of waiting reads and the frame timer. TestMinidriverEntry resets that state and
 * registers ReceivePacket; a successful open there installs ReceiveData and ReceiveControl on the
 * stream object. Reads then wait in the queue until a due frame, a cancel, a time-out, a close or
 * a surprise removal takes them out. Whoever removes a block under the mutex is the one that
 * completes it, after letting the mutex go.
 */
#include "platform/streaming/testing/test_minidriver.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/kernel/sync.h"

namespace streaming::testing {

namespace {

// Builds the pin's one range. A row is 160 * 3 = 480 bytes, already a multiple of four, so
// FrameBytes needs no row padding and comes to 57600.
KS_DATARANGE_VIDEO MakeRange()
{
    KS_DATARANGE_VIDEO r{};
    r.DataRange = {sizeof(KS_DATARANGE_VIDEO), 0, FrameBytes, 0, ks::MediaTypeVideo, ks::SubtypeRgb24,
                   ks::FormatVideoInfo};
    r.FixedSizeSamples = 1;
    r.VideoInfoHeader.AvgTimePerFrame = FrameInterval;
    r.VideoInfoHeader.bmiHeader.biSize = sizeof(KS_BITMAPINFOHEADER);
    r.VideoInfoHeader.bmiHeader.biWidth = FrameWidth;
    r.VideoInfoHeader.bmiHeader.biHeight = FrameHeight;
    r.VideoInfoHeader.bmiHeader.biPlanes = 1;
    r.VideoInfoHeader.bmiHeader.biBitCount = 24;
    r.VideoInfoHeader.bmiHeader.biSizeImage = FrameBytes;
    return r;
}

// Shared by the stream information, TestRange and TestFormat, so what the pin offers and what a
// test asks for stay the same bytes.
KS_DATARANGE_VIDEO range = MakeRange();
// Points at the leading KSDATARANGE part; its FormatSize tells a reader that the video part
// follows it.
KSDATAFORMAT *formats[] = {&range.DataRange};

// Only the handlers' presence matters to the class's tables.
int handlerTag;
// The get slot is filled and the set slot is null, which makes the property read-only.
const KSPROPERTY_ITEM DroppedItems[] = {
    {KSPROPERTY_DROPPEDFRAMES_CURRENT, &handlerTag, sizeof(KSPROPERTY), sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S),
     nullptr, nullptr, 0, nullptr, nullptr, 0},
};
const KSPROPERTY_ITEM StreamItems[] = {
    {0, &handlerTag, sizeof(KSPROPERTY), sizeof(LONG), &handlerTag, nullptr, 0, nullptr, nullptr, 0},
};
// The order matters: a set's position here is the index that StreamProperty logs, so the
// dropped-frames set is 0 and the test set 1. The count 2 is repeated in FillStreamInfo.
const KSPROPERTY_SET StreamSets[] = {
    {&ks::PropertySetDroppedFrames, 1, DroppedItems, 0, nullptr},
    {&TestStreamSet, 1, StreamItems, 0, nullptr},
};
// Id 1 has no set handler. DeviceProperty refuses a set of it as well, should one arrive.
const KSPROPERTY_ITEM DeviceItems[] = {
    {0, &handlerTag, sizeof(KSPROPERTY), sizeof(LONG), &handlerTag, nullptr, 0, nullptr, nullptr, 0},
    {1, &handlerTag, sizeof(KSPROPERTY), sizeof(LONG), nullptr, nullptr, 0, nullptr, nullptr, 0},
};
const KSPROPERTY_SET DeviceSets[] = {{&TestDeviceSet, 2, DeviceItems, 0, nullptr}};
const KSEVENT_ITEM EventItems[] = {{0, 0, 0, nullptr, nullptr, nullptr}};
const KSEVENT_SET EventSets[] = {{&ks::EventSetVidCapToSti, 1, EventItems}};
const GUID categories[] = {ks::CategoryVideo, ks::CategoryCapture};
KSTOPOLOGY topology = {2, categories, 0, nullptr, 0, nullptr, nullptr, 0};

constexpr LONG ReadOnlyValue = 42;

// The mutex guards the log, the queue, the clock handle, the extension and the frame count. The
// timer and the DPC are worked through kernel calls made without it.
struct Device {
    std::mutex mutex;
    MinidriverScript script;
    MinidriverLog log;
    std::deque<PHW_STREAM_REQUEST_BLOCK> reads;
    HANDLE masterClock = nullptr;
    PVOID extension = nullptr;
    // Frames that fell due since the driver was loaded, served or dropped; the next frame's
    // number.
    LONGLONG frames = 0;
    KTIMER timer{};
    KDPC dpc{};
};

Device &device()
{
    // Lives across driver loads, which is why TestMinidriverEntry has to reset it.
    static Device d;
    return d;
}

void CompleteStream(PHW_STREAM_REQUEST_BLOCK srb, NTSTATUS status)
{
    // The status goes in first: after the notification the block belongs to the class again.
    srb->Status = status;
    StreamClassStreamNotification(StreamRequestComplete, srb->StreamObject, srb);
}

void CompleteDevice(PHW_STREAM_REQUEST_BLOCK srb, NTSTATUS status)
{
    srb->Status = status;
    StreamClassDeviceNotification(DeviceRequestComplete, srb->HwDeviceExtension, srb);
}

// Takes the waiting reads out of the queue; they are completed outside the
// lock, since the class holds its own lock around the cancel and time-out
// handlers.
std::deque<PHW_STREAM_REQUEST_BLOCK> TakeReads(Device &d)
{
    const std::lock_guard lock(d.mutex);
    std::deque<PHW_STREAM_REQUEST_BLOCK> taken;
    // Emptying the queue under the lock means no other path can find, and complete, the same
    // blocks.
    taken.swap(d.reads);
    d.log.waitingReads = 0;
    return taken;
}

// Takes one read out of the queue; whether it was there.
bool TakeRead(Device &d, PHW_STREAM_REQUEST_BLOCK srb)
{
    const std::lock_guard lock(d.mutex);
    const auto it = std::find(d.reads.begin(), d.reads.end(), srb);
    // Not found means another path took the read first and completes it; the caller must then
    // leave the block alone.
    if (it == d.reads.end())
        return false;
    d.reads.erase(it);
    d.log.waitingReads = d.reads.size();
    return true;
}

void StopFrames(Device &d)
{
    // Cancelling the timer stops later expiries; removing the DPC takes back one that is queued
    // but has not run.
    KeCancelTimer(&d.timer);
    KeRemoveQueueDpc(&d.dpc);
}

// Gives the time in 100-ns units: the master clock's stream time, or the machine's interrupt time
// when the pin has no clock.
LONGLONG FrameTime(HANDLE clock)
{
    if (clock == nullptr)
        return static_cast<LONGLONG>(KeQueryInterruptTime());
    HW_TIME_CONTEXT time{};
    time.Function = TIME_GET_STREAM_TIME;
    StreamClassQueryMasterClockSync(clock, &time);
    return static_cast<LONGLONG>(time.Time);
}

// The timer's DPC, run once per frame interval while the stream runs. It serves the oldest read or
// counts a drop.
void FrameDue(PKDPC, PVOID, PVOID, PVOID)
{
    Device &d = device();
    PHW_STREAM_REQUEST_BLOCK srb = nullptr;
    LONGLONG number;
    LONGLONG dropped;
    HANDLE clock;
    {
        const std::lock_guard lock(d.mutex);
        // The number is used up before the queue is looked at, so drops leave gaps. If frame 5
        // finds no read, droppedFrames goes up by one and the next read served carries frame 6.
        number = d.frames++;
        if (d.reads.empty()) {
            ++d.log.droppedFrames;
            return;
        }
        srb = d.reads.front();
        d.reads.pop_front();
        d.log.waitingReads = d.reads.size();
        dropped = d.log.droppedFrames;
        clock = d.masterClock;
    }
    KSSTREAM_HEADER *header = srb->CommandData.DataBufferArray;
    // A buffer smaller than 57600 bytes gets the beginning of the frame and no error.
    const ULONG bytes = std::min(header->FrameExtent, FrameBytes);
    auto *data = static_cast<uint8_t *>(header->Data);
    for (ULONG i = 0; i < bytes; ++i)
        data[i] = FrameByte(number, i);
    header->DataUsed = bytes;
    // The fraction 1/1 says that the time is in plain 100-ns units.
    header->PresentationTime = {FrameTime(clock), 1, 1};
    header->Duration = FrameInterval;
    header->OptionsFlags = KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID;
    // The frame information lies directly behind the header, so it is written only when the
    // header's Size covers both.
    if (header->Size >= sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO)) {
        auto *info = reinterpret_cast<KS_FRAME_INFO *>(header + 1);
        info->PictureNumber = number;
        info->DropCount = dropped;
    }
    srb->ActualBytesTransferred = bytes;
    CompleteStream(srb, STATUS_SUCCESS);
}

void Log(Device &d, SRB_COMMAND command)
{
    const std::lock_guard lock(d.mutex);
    d.log.commands.push_back(command);
}

NTSTATUS StreamProperty(Device &d, PHW_STREAM_REQUEST_BLOCK srb)
{
    const bool set = srb->Command == SRB_SET_STREAM_PROPERTY;
    STREAM_PROPERTY_DESCRIPTOR *p = srb->CommandData.PropertyInfo;
    const std::lock_guard lock(d.mutex);
    d.log.lastPropertySetIndex = p->PropertySetID;
    // A scripted failure comes before the set is looked at, but after the index has been logged.
    if (!NT_SUCCESS(d.script.property))
        return d.script.property;
    if (p->Property->Set == ks::PropertySetDroppedFrames && !set) {
        // The answer repeats the property header in front of the counters. Both counters are read
        // under one lock, so they belong to the same moment.
        KSPROPERTY_DROPPEDFRAMES_CURRENT_S answer{*p->Property, d.frames, d.log.droppedFrames, FrameBytes};
        std::memcpy(p->PropertyInfo, &answer, sizeof answer);
        srb->ActualBytesTransferred = sizeof answer;
        return STATUS_SUCCESS;
    }
    if (p->Property->Set == TestStreamSet && p->Property->Id == 0) {
        if (set)
            std::memcpy(&d.log.streamValue, p->PropertyInfo, sizeof(LONG));
        else
            std::memcpy(p->PropertyInfo, &d.log.streamValue, sizeof(LONG));
        srb->ActualBytesTransferred = sizeof(LONG);
        return STATUS_SUCCESS;
    }
    return STATUS_NOT_FOUND;
}

NTSTATUS SetState(Device &d, PHW_STREAM_REQUEST_BLOCK srb)
{
    const KSSTATE state = srb->CommandData.StreamState;
    {
        const std::lock_guard lock(d.mutex);
        // A refused change leaves the logged state and the timer as they were.
        if (!NT_SUCCESS(d.script.setState))
            return d.script.setState;
        d.log.state = state;
    }
    if (state == KSSTATE_RUN) {
        LARGE_INTEGER due;
        // A negative due time is relative. 400000 units of 100 ns are 40 ms to the first frame,
        // and the period, given in milliseconds, is 400000 / 10000 = 40.
        due.QuadPart = -FrameInterval;
        KeSetTimerEx(&d.timer, due, static_cast<LONG>(FrameInterval / 10'000), &d.dpc);
    } else {
        // States other than run, pause included, stop the frames but leave waiting reads in the
        // queue.
        StopFrames(d);
    }
    return STATUS_SUCCESS;
}

void ReceiveControl(PHW_STREAM_REQUEST_BLOCK srb)
{
    Device &d = device();
    Log(d, srb->Command);
    NTSTATUS status = STATUS_NOT_IMPLEMENTED;
    switch (srb->Command) {
    case SRB_SET_STREAM_STATE: status = SetState(d, srb); break;
    case SRB_GET_STREAM_STATE: {
        const std::lock_guard lock(d.mutex);
        srb->CommandData.StreamState = d.log.state;
        status = STATUS_SUCCESS;
        break;
    }
    case SRB_GET_STREAM_PROPERTY:
    case SRB_SET_STREAM_PROPERTY: status = StreamProperty(d, srb); break;
    case SRB_INDICATE_MASTER_CLOCK: {
        const std::lock_guard lock(d.mutex);
        // A null handle takes the clock away again, and FrameTime goes back to the machine's time.
        d.masterClock = srb->CommandData.MasterClockHandle;
        d.log.masterClock = d.masterClock != nullptr;
        status = STATUS_SUCCESS;
        break;
    }
    default: break;
    }
    CompleteStream(srb, status);
}

void ReceiveData(PHW_STREAM_REQUEST_BLOCK srb)
{
    Device &d = device();
    Log(d, srb->Command);
    if (srb->Command != SRB_READ_DATA) {
        CompleteStream(srb, STATUS_NOT_SUPPORTED);
        return;
    }
    NTSTATUS answer;
    {
        const std::lock_guard lock(d.mutex);
        answer = d.script.read;
        if (answer == STATUS_PENDING) {
            // The time-out is set before the block enters the queue, since FrameDue may take and
            // complete it as soon as the lock is free.
            srb->TimeoutCounter = srb->TimeoutOriginal = d.script.readTimeout;
            d.reads.push_back(srb);
            d.log.waitingReads = d.reads.size();
            // Returns without completing: the read now waits for a frame, a cancel, a time-out or
            // the end of the stream.
            return;
        }
    }
    srb->CommandData.DataBufferArray->DataUsed = 0;
    CompleteStream(srb, answer);
}

void CancelPacket(PHW_STREAM_REQUEST_BLOCK srb)
{
    Device &d = device();
    {
        const std::lock_guard lock(d.mutex);
        // Counts the call itself, even when the read turns out to be taken already.
        ++d.log.cancels;
    }
    if (TakeRead(d, srb))
        CompleteStream(srb, STATUS_CANCELLED);
}

void RequestTimedOut(PHW_STREAM_REQUEST_BLOCK srb)
{
    Device &d = device();
    {
        const std::lock_guard lock(d.mutex);
        ++d.log.timeouts;
    }
    if (TakeRead(d, srb))
        CompleteStream(srb, STATUS_IO_TIMEOUT);
}

NTSTATUS Intersect(PHW_STREAM_REQUEST_BLOCK srb)
{
    STREAM_DATA_INTERSECT_INFO *i = srb->CommandData.IntersectInfo;
    const auto *asked = reinterpret_cast<const KS_DATARANGE_VIDEO *>(i->DataRange);
    // FormatSize is compared before the video header is read, so a shorter range is not read past
    // its end.
    if (i->StreamNumber != 0 || asked->DataRange.FormatSize != sizeof(KS_DATARANGE_VIDEO) ||
        asked->VideoInfoHeader.bmiHeader.biWidth != LONG{FrameWidth} ||
        asked->VideoInfoHeader.bmiHeader.biHeight != LONG{FrameHeight})
        return STATUS_NO_MATCH;
    const std::vector<uint8_t> format = TestFormat();
    // The size is reported before the buffer is checked. An empty buffer thus serves as a size
    // query and gets STATUS_BUFFER_OVERFLOW with the length needed; one that is merely too small
    // gets STATUS_BUFFER_TOO_SMALL.
    srb->ActualBytesTransferred = static_cast<ULONG>(format.size());
    if (i->SizeOfDataFormatBuffer == 0)
        return STATUS_BUFFER_OVERFLOW;
    if (i->SizeOfDataFormatBuffer < format.size())
        return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(i->DataFormatBuffer, format.data(), format.size());
    return STATUS_SUCCESS;
}

NTSTATUS DeviceProperty(Device &d, PHW_STREAM_REQUEST_BLOCK srb)
{
    const bool set = srb->Command == SRB_SET_DEVICE_PROPERTY;
    STREAM_PROPERTY_DESCRIPTOR *p = srb->CommandData.PropertyInfo;
    const std::lock_guard lock(d.mutex);
    d.log.lastPropertySetIndex = p->PropertySetID;
    if (!NT_SUCCESS(d.script.property))
        return d.script.property;
    if (!(p->Property->Set == TestDeviceSet) || p->Property->Id > 1 || (set && p->Property->Id == 1))
        return STATUS_NOT_FOUND;
    if (set)
        std::memcpy(&d.log.deviceValue, p->PropertyInfo, sizeof(LONG));
    else
        std::memcpy(p->PropertyInfo, p->Property->Id == 0 ? &d.log.deviceValue : &ReadOnlyValue, sizeof(LONG));
    srb->ActualBytesTransferred = sizeof(LONG);
    return STATUS_SUCCESS;
}

NTSTATUS EventRoutine(HW_EVENT_DESCRIPTOR *event)
{
    Device &d = device();
    const std::lock_guard lock(d.mutex);
    d.log.eventEnables += event->Enable ? 1 : -1;
    return STATUS_SUCCESS;
}

void FillStreamInfo(PHW_STREAM_REQUEST_BLOCK srb)
{
    // The class supplies this buffer, sized by the StreamDescriptorSize that SRB_INITIALIZE_DEVICE
    // reported.
    auto *descriptor = static_cast<HW_STREAM_DESCRIPTOR *>(srb->CommandData.StreamBuffer);
    HW_STREAM_HEADER &header = descriptor->StreamHeader;
    header.NumberOfStreams = 1;
    header.SizeOfHwStreamInformation = sizeof(HW_STREAM_INFORMATION);
    header.NumDevPropArrayEntries = 1;
    header.DevicePropertiesArray = const_cast<KSPROPERTY_SET *>(DeviceSets);
    header.Topology = &topology;
    header.NumDevEventArrayEntries = 1;
    header.DeviceEventsArray = const_cast<KSEVENT_SET *>(EventSets);
    header.DeviceEventRoutine = EventRoutine;
    HW_STREAM_INFORMATION &pin = descriptor->StreamInfo[0];
    pin.NumberOfPossibleInstances = 1;
    pin.DataFlow = KSPIN_DATAFLOW_OUT;
    pin.NumberOfFormatArrayEntries = 1;
    pin.StreamFormatsArray = formats;
    pin.NumStreamPropArrayEntries = 2;
    pin.StreamPropertiesArray = StreamSets;
    pin.Category = &ks::PinVideoCapture;
    pin.DataAccessible = TRUE;
}

// Completes the reads taken, if the script says the minidriver does.
void EndReads(Device &d, bool ends, NTSTATUS status)
{
    // Otherwise the reads stay queued, and the log's waitingReads still counts them.
    if (!ends)
        return;
    for (PHW_STREAM_REQUEST_BLOCK srb : TakeReads(d))
        CompleteStream(srb, status);
}

void ReceivePacket(PHW_STREAM_REQUEST_BLOCK srb)
{
    Device &d = device();
    Log(d, srb->Command);
    MinidriverScript script;
    {
        const std::lock_guard lock(d.mutex);
        // One copy taken under the lock, so the whole request is answered from the same script.
        script = d.script;
    }
    NTSTATUS status = STATUS_SUCCESS;
    switch (srb->Command) {
    case SRB_INITIALIZE_DEVICE:
        srb->CommandData.ConfigInfo->StreamDescriptorSize = sizeof(HW_STREAM_DESCRIPTOR);
        status = script.initialize;
        if (NT_SUCCESS(status)) {
            const std::lock_guard lock(d.mutex);
            // Kept for SignalTestEvent, which has no request block to take the extension from.
            d.extension = srb->HwDeviceExtension;
        }
        break;
    case SRB_GET_STREAM_INFO:
        FillStreamInfo(srb);
        status = script.streamInfo;
        break;
    case SRB_OPEN_STREAM:
        status = script.openStream;
        if (NT_SUCCESS(status)) {
            // Installed only for an open that succeeds; from then on the stream's requests come to
            // these two routines.
            srb->StreamObject->ReceiveDataPacket = ReceiveData;
            srb->StreamObject->ReceiveControlPacket = ReceiveControl;
        }
        break;
    case SRB_CLOSE_STREAM:
        // The frames stop first. A FrameDue already running may still hold one read, but that one
        // has left the queue, so EndReads does not complete it twice.
        StopFrames(d);
        EndReads(d, script.completesOnClose, STATUS_CANCELLED);
        status = script.closeStream;
        break;
    case SRB_GET_DATA_INTERSECTION: status = Intersect(srb); break;
    case SRB_GET_DEVICE_PROPERTY:
    case SRB_SET_DEVICE_PROPERTY: status = DeviceProperty(d, srb); break;
    case SRB_SURPRISE_REMOVAL:
        StopFrames(d);
        EndReads(d, script.completesOnRemoval, STATUS_DEVICE_REMOVED);
        break;
    case SRB_UNINITIALIZE_DEVICE: StopFrames(d); break;
    case SRB_CHANGE_POWER_STATE:
        status = script.power;
        if (NT_SUCCESS(status)) {
            const std::lock_guard lock(d.mutex);
            d.log.power = srb->CommandData.DeviceState;
        }
        break;
    case SRB_INITIALIZATION_COMPLETE: break;
    default: status = STATUS_NOT_IMPLEMENTED; break;
    }
    CompleteDevice(srb, status);
}

} // namespace

// The live script, not a copy. Writes through it bypass the mutex, so make them while no request
// is being handled.
MinidriverScript &minidriverScript() { return device().script; }

void ResetMinidriverScript()
{
    Device &d = device();
    const std::lock_guard lock(d.mutex);
    d.script = {};
}

MinidriverLog minidriverLog()
{
    Device &d = device();
    const std::lock_guard lock(d.mutex);
    return d.log;
}

NTSTATUS TestMinidriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath)
{
    Device &d = device();
    {
        const std::lock_guard lock(d.mutex);
        // The script is left alone, because the test sets it before loading the driver. Blocks
        // left in the queue are forgotten, not completed.
        d.log = {};
        d.reads.clear();
        d.masterClock = nullptr;
        d.extension = nullptr;
        d.frames = 0;
    }
    // Both must be initialized before the adapter is registered, as the requests that follow start
    // and stop the timer.
    KeInitializeTimerEx(&d.timer, NotificationTimer);
    KeInitializeDpc(&d.dpc, FrameDue, nullptr);
    HW_INITIALIZATION_DATA init{};
    init.HwInitializationDataSize = sizeof init;
    init.HwReceivePacket = ReceivePacket;
    init.HwCancelPacket = d.script.cancels ? CancelPacket : nullptr;
    init.HwRequestTimeoutHandler = RequestTimedOut;
    init.DeviceExtensionSize = 64;
    init.PerRequestExtensionSize = 16;
    init.PerStreamExtensionSize = 16;
    // The class then does not serialize its calls into the minidriver, and Device's mutex has to.
    init.TurnOffSynchronization = TRUE;
    return StreamClassRegisterAdapter(driver, registryPath, &init);
}

void SignalTestEvent()
{
    Device &d = device();
    PVOID extension;
    {
        const std::lock_guard lock(d.mutex);
        extension = d.extension;
    }
    StreamClassDeviceNotification(SignalMultipleDeviceEvents, extension, &ks::EventSetVidCapToSti, 0);
}

std::vector<uint8_t> TestRange()
{
    std::vector<uint8_t> bytes(sizeof range);
    std::memcpy(bytes.data(), &range, sizeof range);
    return bytes;
}

// The range turned into a format: the same header with its size corrected, then the same video
// header. Intersect answers with these bytes too.
std::vector<uint8_t> TestFormat()
{
    KS_DATAFORMAT_VIDEOINFOHEADER format{};
    format.DataFormat = range.DataRange;
    format.DataFormat.FormatSize = sizeof format;
    format.VideoInfoHeader = range.VideoInfoHeader;
    std::vector<uint8_t> bytes(sizeof format);
    std::memcpy(bytes.data(), &format, sizeof format);
    return bytes;
}

// The product i * 7 repeats every 256 bytes as a byte; the shifted term makes blocks of 512
// differ. In frame 1, byte 0 is 31 and byte 512 is 31 + 3584 + 1 = 3616, which is 32 as a byte.
uint8_t FrameByte(LONGLONG n, size_t i) { return static_cast<uint8_t>(n * 31 + i * 7 + (i >> 9)); }

} // namespace streaming::testing
