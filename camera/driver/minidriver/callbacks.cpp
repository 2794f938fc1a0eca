// The framework's callbacks of configuration, buffers, bandwidth and the
// camera's start and stop.

#include <cstring>
#include <new>

#include "camera/driver/minidriver/camera_context.h"

namespace rvcamvd {

namespace {

// A mode-table row: alternate setting, bridge clock, sensor timing, sensor
// exposure flags, line value (every row's exposure variant is 0).
struct ModeRow {
    uint8_t alternate;
    uint16_t bridgeClock, sensorTiming, exposureFlags, lineValue;
};

// Rows run from the highest line value to the lowest. OnAllocateBandwidth tries them in this order
// and keeps the first whose alternate setting is accepted, so moving a row changes which setting
// is preferred.
constexpr ModeRow Rows352[5] = {
    {13, 7, 6, 16, 211}, {5, 7, 6, 16, 192}, {10, 7, 6, 16, 176}, {4, 7, 6, 16, 160}, {3, 15, 6, 16, 128}};
// Differs from the 352 rows only in the sensor timing of the first four; the last row is
// identical.
constexpr ModeRow Rows320[5] = {
    {13, 7, 7, 16, 211}, {5, 7, 7, 16, 192}, {10, 7, 7, 16, 176}, {4, 7, 7, 16, 160}, {3, 15, 6, 16, 128}};
// The three middle rows are equal, here and for 160, so that each table has the five rows the
// allocation loop steps through.
constexpr ModeRow Rows176[5] = {
    {2, 10, 0, 16, 224}, {5, 10, 0, 16, 192}, {5, 10, 0, 16, 192}, {5, 10, 0, 16, 192}, {3, 10, 0, 16, 128}};
constexpr ModeRow Rows160[5] = {
    {2, 12, 6, 16, 220}, {5, 12, 6, 16, 192}, {5, 12, 6, 16, 192}, {5, 12, 6, 16, 192}, {3, 12, 6, 16, 128}};

const ModeRow *RowsOf(ULONG width)
{
    switch (width) {
    case 352: return Rows352;
    case 320: return Rows320;
    case 176: return Rows176;
    // Any width other than the three above gets the 160 rows; there is no error return.
    default: return Rows160;
    }
}

PUCHAR *PacketCopySlot(CameraContext *c, int i) { return &c->PacketCopy[i]; }

ULONG FourCCOf(const KS_VIDEOINFOHEADER &v) { return v.bmiHeader.biCompression; }

// The alternate goes into the context's own interface record, which the framework call then
// receives. Callers must have checked that Interface is not null.
NTSTATUS Select(CameraContext *c, UCHAR alternate)
{
    c->Interface->AlternateSetting = alternate;
    return CamFrameSelectAlternateSetting(c, c->Interface);
}

// Needs an engine; callers return early when there is none.
void WriteRegister(CameraContext *c, uint16_t reg, uint16_t value) { c->engine->chip.WriteBridge(reg, value); }

NTSTATUS OnInitialize(PDEVICE_OBJECT, PVOID cam)
{
    CameraContext *c = ContextOf(cam);
    c->PinOpen = 0;
    // A repeated initialisation keeps the engine, and the spin lock is set up only together with a
    // new one.
    if (c->engine == nullptr) {
        c->engine = new (std::nothrow) Engine(cam);
        if (c->engine == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        KeInitializeSpinLock(&c->PreviousLock);
    }
    struct {
        PUCHAR *slot;
        ULONG bytes;
    } const buffers[] = {
        {&c->Still, StillBytes},
        {&c->I420Work, I420WorkBytes},
        {&c->MosaicWork, MosaicBytes},
        {&c->LumaWork, LumaBytes},
        {&c->SmallFrame, SmallFrameBytes},
        {&c->LastOutput, LastOutputBytes},
        {PacketCopySlot(c, 0), PacketCopyBytes},
        {PacketCopySlot(c, 1), PacketCopyBytes},
        {PacketCopySlot(c, 2), PacketCopyBytes},
        {&c->WorkerPrevious, PacketCopyBytes},
    };
    // Marks the buffers allocated by this call. If the third allocation fails, the first two are
    // freed again, but a buffer kept from an earlier initialisation is left alone.
    bool made[std::size(buffers)] = {};
    for (size_t i = 0; i < std::size(buffers); ++i) {
        if (*buffers[i].slot != nullptr)
            continue;
        *buffers[i].slot = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, buffers[i].bytes, WdmPoolTag));
        if (*buffers[i].slot == nullptr) {
            for (size_t j = 0; j < i; ++j) {
                if (made[j]) {
                    ExFreePoolWithTag(*buffers[j].slot, WdmPoolTag);
                    *buffers[j].slot = nullptr;
                }
            }
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        std::memset(*buffers[i].slot, 0, buffers[i].bytes);
        made[i] = true;
    }
    // A still buffer kept from an earlier initialisation was skipped by the loop, so it is cleared
    // here.
    std::memset(c->Still, 0, StillBytes);
    SetStatus(c, StatusReady);
    // Started last, when the engine and all buffers exist.
    StartStatusItem(c);
    return STATUS_SUCCESS;
}

NTSTATUS OnUninitialize(PDEVICE_OBJECT, PVOID cam)
{
    CameraContext *c = ContextOf(cam);
    if (c->Interface != nullptr)
        ExFreePoolWithTag(c->Interface, WdmPoolTag);
    // Pointers are cleared as they are freed, so that a later initialisation allocates afresh and
    // a second uninitialisation frees nothing twice.
    c->Interface = nullptr;
    for (PUCHAR *slot : {&c->Still, &c->I420Work, &c->MosaicWork, &c->LumaWork, &c->SmallFrame, &c->LastOutput,
                         &c->PacketCopy[0], &c->PacketCopy[1], &c->PacketCopy[2], &c->WorkerPrevious}) {
        if (*slot != nullptr)
            ExFreePoolWithTag(*slot, WdmPoolTag);
        *slot = nullptr;
    }
    if (c->MapperKey != nullptr)
        ZwClose(c->MapperKey);
    c->MapperKey = nullptr;
    delete c->engine;
    // With no engine, the start, stop, save and restore callbacks do nothing and a capture
    // allocation is refused.
    c->engine = nullptr;
    return STATUS_SUCCESS;
}

NTSTATUS OnConfigure(PDEVICE_OBJECT, PVOID cam, PUSBD_INTERFACE_INFORMATION interface, PUSB_CONFIGURATION_DESCRIPTOR,
                     ULONG pipeCount, PUSHORT pipeConfiguration, PUSB_DEVICE_DESCRIPTOR)
{
    CameraContext *c = ContextOf(cam);
    c->Tag = ContextTag;
    SetStatus(c, StatusConfigured);
    if (c->Interface != nullptr)
        ExFreePoolWithTag(c->Interface, WdmPoolTag);
    c->Interface = nullptr;
    // Success without an interface leaves the pointer null; OnAllocateBandwidth then refuses the
    // capture stream and OnFreeBandwidth has nothing to select.
    if (interface == nullptr)
        return STATUS_SUCCESS;
    interface->AlternateSetting = 0;
    if (interface->NumberOfPipes > 0)
        interface->Pipes[0].MaximumTransferSize = 0x8000;
    // The record ends in a variable number of pipes, so Length gives its size. The copy is kept
    // because bandwidth is selected long after this call.
    c->Interface = static_cast<PUSBD_INTERFACE_INFORMATION>(
        ExAllocatePoolWithTag(NonPagedPool, interface->Length, WdmPoolTag));
    if (c->Interface == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memcpy(c->Interface, interface, interface->Length);
    const USHORT entries[] = {0x0101, 0x0000, 0x0203};
    // Bounded by both counts: pipes beyond the third keep what the framework put there.
    for (ULONG i = 0; i < pipeCount && i < std::size(entries); ++i)
        pipeConfiguration[i] = entries[i];
    return STATUS_SUCCESS;
}

NTSTATUS OnAllocateBandwidth(PDEVICE_OBJECT, PVOID cam, PULONG rawFrameSize, PVOID openFormat, ULONG stream)
{
    CameraContext *c = ContextOf(cam);
    // Other streams get a fixed size and leave the capture format in the context untouched.
    if (stream != 0) {
        *rawFrameSize = 460800;
        return STATUS_SUCCESS;
    }
    *rawFrameSize = 0;
    const KS_VIDEOINFOHEADER *video = VideoHeaderOf(static_cast<const KSDATAFORMAT *>(openFormat));
    if (video == nullptr || c->Interface == nullptr || c->engine == nullptr)
        return STATUS_INVALID_PARAMETER;
    c->FrameInterval = static_cast<ULONG>(video->AvgTimePerFrame);
    c->Width = static_cast<ULONG>(video->bmiHeader.biWidth);
    c->Height = static_cast<ULONG>(video->bmiHeader.biHeight);
    c->FourCC = FourCCOf(*video);
    c->ImageBytes = c->Width * c->Height * video->bmiHeader.biBitCount / 8;
    // The raw size always counts 12 bits a pixel, whatever the output format. At 352 x 288 with 24
    // bits, ImageBytes is 304128 but rawBytes is 152064.
    const ULONG rawBytes = c->Width * c->Height * 12 / 8;

    // Counters and flags of the previous capture are reset before a setting is selected, so they
    // cannot be carried into the new one.
    c->PreviousFrameGood = 1;
    c->SlowMode = 0;
    c->FlaggedFrames = c->SmallFrames = 0;
    c->RepeatCount = 0;
    c->PacketErrors = 0;
    c->ExpectedSequence = 0;
    c->FramesSinceAllocation = 0;
    c->HaveLastOutput = false;
    c->Deadline = Now();
    c->DropFlag = 0;
    ResetSnapshot(c);

    Engine &e = *c->engine;
    const ModeRow *rows = RowsOf(c->Width);
    const bool large = c->Width >= 320;
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    // Falls back row by row: for width 320 the alternates 13, 5, 10, 4 and 3 are tried until one
    // is accepted. If none is, the last failure is returned.
    for (int r = 0; r < 5; ++r) {
        const ModeRow &row = rows[r];
        {
            // The frame worker and property requests use the mode too. The lock covers only the
            // fields and is released before the select.
            const std::lock_guard hold(e.exposureLock);
            e.mode = {};
            e.mode.width = static_cast<int>(c->Width);
            e.mode.modeRow = r + 1;
            e.mode.bridgeClock = row.bridgeClock;
            e.mode.sensorTiming = row.sensorTiming;
            e.mode.exposureFlags = row.exposureFlags;
            // Wide formats use 1 in every row; the narrow ones use 0x83 in the first row and 0x81
            // in the others.
            e.mode.bridgeMode = large ? 1 : (r == 0 ? 0x83 : 0x81);
        }
        c->Mode.row = r + 1;
        c->Mode.lineValue = row.lineValue;
        c->Mode.bridgeWindow = c->Width == 176 ? 0x20 : 0;
        c->Mode.bridgeControl = large ? 2 : 0;
        c->Mode.threshold = 0;
        status = Select(c, row.alternate);
        if (NT_SUCCESS(status))
            break;
    }
    if (!NT_SUCCESS(status))
        return status;
    // Set only once a row has been accepted; until then the loop leaves it at 0.
    c->Mode.threshold = c->Width == 160 ? 27866 : 40137;
    // The work area works in buffers the context owns, so it must not be used after OnUninitialize
    // has freed them.
    e.area.Setup(static_cast<int>(c->Width), static_cast<int>(c->Height), {c->MosaicWork, MosaicBytes},
                 {c->LumaWork, LumaBytes});
    // Read after the select, since the packet size belongs to the alternate setting. With packets
    // of 1000 bytes, 352 x 288 needs 152064 + 16 = 152080 bytes, rounded up to 153 packets or
    // 153000. Without a pipe the size is 0, the division is skipped and the raw frame size stays
    // 0.
    c->PacketSize = c->Interface->NumberOfPipes > 0 ? c->Interface->Pipes[0].MaximumPacketSize : 0;
    // Room for the frame header too: a packed frame of the small sizes
    // fills the picture's bytes exactly.
    if (c->PacketSize != 0)
        *rawFrameSize = (rawBytes + 16 + c->PacketSize - 1) / c->PacketSize * c->PacketSize;
    c->RawSnapshotRequest = 0;
    c->FileWriting = 0;
    return status;
}

NTSTATUS OnFreeBandwidth(PDEVICE_OBJECT, PVOID cam, ULONG stream)
{
    CameraContext *c = ContextOf(cam);
    if (stream != 0 || c->Interface == nullptr)
        return STATUS_SUCCESS;
    // Alternate setting 0 is the one that by USB convention reserves no isochronous bandwidth.
    return Select(c, 0);
}

// The chip set up and started again, and its statistics read: at a capture's
// start and when the camera's state is restored.
void RestartChip(CameraContext *c)
{
    // The register is taken to 0 and then 0x30 after the setup, and 300 ms pass before the
    // statistics are read, so callers have to be able to block.
    InitialiseChip(c);
    WriteRegister(c, 0x8112, 0);
    WriteRegister(c, 0x8112, 0x30);
    Wait(300);
    ReadStatisticsRegisters(c);
}

// The camera whose capture starts or stops; none for the still stream or
// before the camera is set up, where there is nothing to do.
CameraContext *CapturingCamera(PVOID cam, ULONG stream)
{
    CameraContext *c = ContextOf(cam);
    return stream == 0 && c->engine != nullptr ? c : nullptr;
}

NTSTATUS OnStartCapture(PDEVICE_OBJECT, PVOID cam, ULONG stream)
{
    CameraContext *c = CapturingCamera(cam, stream);
    if (c == nullptr)
        return STATUS_SUCCESS;
    LoadSettings(c);
    c->Armed = 0;
    RestartChip(c);
    c->StatisticsBusy = 1;
    c->DropFlag = 0;
    return STATUS_SUCCESS;
}

NTSTATUS OnStopCapture(PDEVICE_OBJECT, PVOID cam, ULONG stream)
{
    CameraContext *c = CapturingCamera(cam, stream);
    if (c == nullptr)
        return STATUS_SUCCESS;
    c->StatisticsBusy = 1;
    // Counterpart of the LoadSettings at the start of a capture.
    SaveSettings(c);
    WriteRegister(c, 0x8112, 0);
    WriteRegister(c, 0x8118, 9);
    WriteRegister(c, 0x8114, 0);
    return STATUS_SUCCESS;
}

NTSTATUS OnSaveState(PDEVICE_OBJECT, PVOID cam)
{
    CameraContext *c = ContextOf(cam);
    if (c->engine == nullptr)
        return STATUS_SUCCESS;
    // The stop's three register writes, with the first two swapped. The driver status is left as
    // it is, because OnRestoreState decides by it.
    WriteRegister(c, 0x8118, 9);
    WriteRegister(c, 0x8112, 0);
    WriteRegister(c, 0x8114, 0);
    return STATUS_SUCCESS;
}

NTSTATUS OnRestoreState(PDEVICE_OBJECT, PVOID cam)
{
    CameraContext *c = ContextOf(cam);
    // Read once, as the status is atomic and could change between the two comparisons. Only 4 to 6
    // restart the chip: an open pin has 5, while a ready camera with 3 or a closed one with 7
    // stays stopped.
    const ULONG status = c->DriverStatus;
    if (c->engine == nullptr || status < 4 || status > 6)
        return STATUS_SUCCESS;
    RestartChip(c);
    return STATUS_SUCCESS;
}

void OnNewFrame(PVOID, PVOID, ULONG, PULONG) {}

} // namespace

// Filled by position, so the order must follow CAMFRAME_CALLBACKS. Several entries share a
// signature, such as OnSaveState and OnRestoreState, and swapping them would still compile.
const CAMFRAME_CALLBACKS CameraCallbacks = {
    nullptr,       OnInitialize, OnUninitialize, OnUsbPacket,    OnNewFrame,          OnRawFrame,     OnStartCapture,
    OnStopCapture, OnConfigure,  OnSaveState,    OnRestoreState, OnAllocateBandwidth, OnFreeBandwidth};

} // namespace rvcamvd
