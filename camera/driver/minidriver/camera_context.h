#pragma once

// The camera's per-device context behind the framework's device record,
// and the routines of the minidriver's files that share it. The framework
// zero-fills the context; the adapter handler constructs it in place at
// device initialisation. Fields shared between the packet path, the frame
// worker, property requests and the status work item are atomics (single
// aligned stores, as the contexts expect of each other).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "camera/contracts/camera_driver.h"
#include "camera/driver/framework/camframe.h"
#include "camera/driver/pipeline/chip.h"
#include "camera/driver/pipeline/exposure.h"
#include "camera/driver/pipeline/procamp.h"
#include "camera/driver/pipeline/work_area.h"

namespace rvcamvd {

constexpr ULONG ContextTag = 0x30354143; // "CA50"
constexpr ULONG WdmPoolTag = kernel::PoolTag("Wdm ");

// Buffer sizes, allocated once a device.
constexpr ULONG StillBytes = 348544;
constexpr ULONG I420WorkBytes = 348544;
constexpr ULONG MosaicBytes = 115840;
constexpr ULONG LumaBytes = 115840;
constexpr ULONG SmallFrameBytes = 347520;
constexpr ULONG LastOutputBytes = 347520;
constexpr ULONG PacketCopyBytes = 175104;

// The bridge reached through the framework's vendor requests.
class VendorBridge : public rvcam::pipeline::BridgeRegisters {
public:
    explicit VendorBridge(PVOID cam) : cam_(cam) {}
    bool Write(uint16_t reg, uint16_t value) override;
    bool Read(uint16_t reg, uint8_t &value) override;

private:
    PVOID cam_;
};

// Mode-table row values of the open format (set at allocation).
struct ModeParameters {
    int row = 1;
    uint16_t lineValue = 0;
    uint16_t bridgeWindow = 0;
    uint16_t bridgeControl = 0;
    uint32_t threshold = 0;
};

// The C++ side of a device: chips, exposure engine, proc-amp tables and
// the frame path's work area. Made at the first initialisation, freed at
// uninitialisation.
struct Engine {
    explicit Engine(PVOID cam) : bridge(cam), chip(bridge), exposure(chip) {}
    VendorBridge bridge;
    rvcam::pipeline::ChipAccess chip;
    rvcam::pipeline::EepromImage eeprom;
    // The exposure engine and its mode: the frame worker steps it while
    // property requests switch it, so every use holds the lock.
    std::mutex exposureLock;
    rvcam::pipeline::ExposureEngine exposure;
    rvcam::pipeline::ExposureMode mode;
    // Rebuilt by property requests, applied by the frame worker.
    std::mutex procAmpLock;
    rvcam::pipeline::ProcAmp procAmp;
    rvcam::pipeline::WorkArea area;
};

struct CameraContext {
    ULONG Tag = 0;
    std::atomic<ULONG> DriverStatus{0};
    PUSBD_INTERFACE_INFORMATION Interface = nullptr;

    // Picture settings (registry-backed).
    std::atomic<ULONG> Brightness{128}, Contrast{0}, Hue{0}, Saturation{32}, Sharpness{0}, Gamma{0};
    std::atomic<ULONG> WhiteBalance{10};
    std::atomic<ULONG> Exposure{0};
    std::atomic<ULONG> OpenWidth{0}, OpenHeight{0};

    std::atomic<UCHAR> PinOpen{0};
    CAMFRAME_INTERFACE InterfaceCopy{};
    PDEVICE_OBJECT ClassDevice = nullptr;
    PDEVICE_OBJECT PhysicalDevice = nullptr;

    // The open format.
    ULONG Width = 0, Height = 0, FourCC = 0, FrameInterval = 0, PacketSize = 0;
    ULONG ImageBytes = 0; // width x height x bit count / 8
    ModeParameters Mode;
    std::atomic<UCHAR> SlowMode{0};
    std::atomic<USHORT> FlaggedFrames{0};
    USHORT SmallFrames = 0;
    UCHAR RepeatCount = 0;
    UCHAR BridgeRevision = 0;

    // The packet path's state.
    UCHAR ExpectedSequence = 0;
    ULONG PacketErrors = 0;
    std::atomic<UCHAR> PreviousFrameGood{1};
    std::atomic<LONGLONG> Deadline{0};
    std::atomic<UCHAR> DropFlag{0};
    // Set while capture is stopped and until the first frame header.
    std::atomic<USHORT> StatisticsBusy{1};
    // The latest statistics bytes of a frame header, in header order.
    std::atomic<uint64_t> Statistics{0};
    // Packet copies 2 (frame being assembled) and 3 (last complete frame)
    // are the packet path's own; copy 1 (the frame before) is handed to the
    // worker under the lock, which copies it out before decoding.
    KSPIN_LOCK PreviousLock{};
    PUCHAR PacketCopy[3] = {};
    ULONG PacketCopyLength[3] = {};

    // The frame worker's state.
    UCHAR LastHeader = 0, PreviousHeader = 0;
    ULONG FramesSinceAllocation = 0;
    // A frame has been converted since the allocation: the last output
    // holds a picture.
    bool HaveLastOutput = false;

    // Buffers.
    PUCHAR Still = nullptr;
    PUCHAR I420Work = nullptr;
    PUCHAR MosaicWork = nullptr;
    PUCHAR LumaWork = nullptr;
    PUCHAR SmallFrame = nullptr;
    PUCHAR LastOutput = nullptr;
    // The worker's own copy of the frame before (packet copy 1).
    PUCHAR WorkerPrevious = nullptr;

    std::atomic<UCHAR> EnableAE{1};
    std::atomic<ULONG> EnableAWB{1};
    std::atomic<LONG> RawSnapshotRequest{0};
    std::atomic<ULONG> Flicker{1};
    std::atomic<bool> DefectCorrection{false};

    // Snapshot handshake.
    std::atomic<USHORT> Armed{0};
    std::atomic<LONG> LastRequestRead{-1}, LastResultRead{-1};
    std::atomic<LONG> CaptureRequested{0}, FrameCaptured{0};
    std::atomic<bool> PollBusy{false};
    std::atomic<USHORT> FileWriting{0};

    // The status work item and its own timer: the item waits on the timer
    // between runs, and uninitialisation waits for the item to end.
    WORK_QUEUE_ITEM StatusItem{};
    KTIMER StatusTimer{};
    KDPC StatusDpc{};
    KEVENT StatusEnded{};
    std::atomic<bool> StatusRunning{false};

    // The mapper key the VfW set opened, behind the token it gave.
    HANDLE MapperKey = nullptr;
    ULONG MapperToken = 0;
    ULONG NextMapperToken = 0x4B560001;

    Engine *engine = nullptr;
};

// The frame context's word: the packet path's verdict on the frame
// handed over (0: none given).
constexpr ULONG FrameGood = 2;
constexpr ULONG FrameBad = 1;

inline CameraContext *ContextOf(PVOID cam) { return static_cast<CameraContext *>(cam); }

// entry.cpp
void RegisterCallbacks(CameraContext *c);

// formats.cpp
constexpr ULONG FormatCount = 8;
KSDATAFORMAT **CaptureFormats();
// The open or proposed format matches one of the stream's ranges.
bool FormatMatches(const KSDATAFORMAT *format, ULONG stream);
void DataIntersection(PHW_STREAM_REQUEST_BLOCK srb);
const KS_VIDEOINFOHEADER *VideoHeaderOf(const KSDATAFORMAT *format);

// stream_control.cpp
void StreamControl(PHW_STREAM_REQUEST_BLOCK srb, PVOID cam, PBOOLEAN handled);
void StreamData(PHW_STREAM_REQUEST_BLOCK srb, PVOID cam, PBOOLEAN handled);
// The 100 ns clock from the performance counter.
LONGLONG Now();

// callbacks.cpp
extern const CAMFRAME_CALLBACKS CameraCallbacks;

// packets.cpp
ULONG OnUsbPacket(PDEVICE_OBJECT bus, PVOID cam, PVOID frameContext, USBD_ISO_PACKET_DESCRIPTOR *syncPacket,
                  PUCHAR syncByte, USBD_ISO_PACKET_DESCRIPTOR *dataPacket, PUCHAR data, PBOOLEAN frameComplete,
                  PULONG packetFlags, PULONG validDataOffset);
// The statistics bytes 7 .. 14 of a frame's first packet as the engine's.
rvcam::pipeline::FrameStatistics StatisticsOf(uint64_t packed);

// frames.cpp
NTSTATUS OnRawFrame(PDEVICE_OBJECT bus, PVOID cam, PVOID frameContext, PVOID output, ULONG outputSize, PVOID raw,
                    ULONG rawSize, ULONG packets, PULONG bytesReturned, ULONG bytesReceived, ULONG stream);

// settings.cpp
void SetStatus(CameraContext *c, ULONG value);
void WriteSettingsValue(const char16_t *name, ULONG value);
NTSTATUS WriteRegistryValue(const char16_t *name, ULONG value);
// False when the value is missing or not a 32-bit value.
bool ReadSettingsValue(const char16_t *name, ULONG &value);
void LoadSettings(CameraContext *c);
void SaveSettings(CameraContext *c);
void RebuildProcAmp(CameraContext *c);
void StartStatusItem(CameraContext *c);
void WaitForStatusItem(CameraContext *c);

// properties.cpp
extern const KSPROPERTY_SET DeviceProperties[];
constexpr ULONG DevicePropertySetCount = 5;
void DeviceProperty(CameraContext *c, PHW_STREAM_REQUEST_BLOCK srb, bool set);

// snapshot.cpp
void ResetSnapshot(CameraContext *c);
void SnapshotPoll(CameraContext *c);
void CaptureStill(CameraContext *c, const uint8_t *output, ULONG bytes, bool rgb);
NTSTATUS WriteRawStill(CameraContext *c);

// chip_driver.cpp
void CheckEeprom(CameraContext *c);
void InitialiseChip(CameraContext *c);
void ReadStatisticsRegisters(CameraContext *c);
void ReapplyExposure(CameraContext *c, uint16_t request);
void Wait(int milliseconds);

} // namespace rvcamvd
