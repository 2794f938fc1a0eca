#pragma once

// A camera minidriver for the framework's tests and benchmark: raw frames
// of the simulated camera, passed through as they are. It registers the
// callbacks at initialisation, selects setting 13 and starts the camera's
// stream when bandwidth is allocated, and counts every callback.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "camera/driver/framework/camframe.h"
#include "platform/usb/simulated_camera.h"

namespace camframe::testing {

struct StubCounters {
    std::atomic<int> initialize{0}, uninitialize{0}, startCapture{0}, stopCapture{0}, allocate{0}, free{0},
        saveState{0}, restoreState{0}, rawFrames{0}, newFrames{0}, droppedFrames{0};
    // Packets with a sync byte (bit 7 set), and of those the ones whose
    // data packet names the same byte after its header byte.
    std::atomic<int> syncPackets{0}, syncMatched{0};
    // Requests the stub's own stream handlers saw, and took; frames it
    // was told were cancelled (OnRawFrame without buffers).
    std::atomic<int> cameraData{0}, cameraControl{0}, cameraTook{0}, cancelledFrames{0};
};

// The counters of the one stub device of the machine.
StubCounters &stubCounters();
// The control flags the stub registers with (default 12, as the product).
void SetStubControlFlags(ULONG flags);
// The pipe configuration entries the stub's OnConfigure gives, pipe by
// pipe (default: the data pipe shared by both streams, the rest unused).
void SetStubPipeEntries(std::vector<USHORT> entries);
// Every nth frame the camera assembles is also the still picture (0: none).
void SetStubStillEvery(uint32_t n);
// The setting the stub selects when bandwidth is allocated, with its
// number of pipes (default 13 with 2; none: it selects nothing).
void SetStubSetting(std::optional<uint8_t> setting, ULONG pipes = 2);
// The stub's own control handler answers the allocator framing itself
// (7 frames) while told so, and passes everything else on.
void SetStubAnswersFraming(bool answers);
constexpr ULONG StubFramingFrames = 7;

// The minidriver's entry, for Machine::LoadDriver.
NTSTATUS StubDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

// The capture format of the stub's one pin: 352 x 288 raw bytes.
std::vector<uint8_t> StubFormat(uint32_t width = 352, uint32_t height = 288, uint32_t biSize = 40);
constexpr uint32_t StubFramesPerSecond = 30;

// The RGB24 mode, for the tests of capture clients: while it is on (off by
// default) the capture pin lists video ranges of RGB24 at 352 x 288,
// 320 x 240, 176 x 144 and 160 x 120 in place of the raw format, answers a
// data intersection for one of them with its format, and delivers each raw
// frame, taken as one byte a pixel at the camera's size, top-down (red in
// bits 7-5, green in 4-2, blue in 1-0), as bottom-up blue-green-red at the
// open size, nearest pixel.
void SetStubRgb24(bool on);
// A range of the RGB24 mode as the pin lists it.
std::vector<uint8_t> StubRgb24Range(uint32_t width, uint32_t height);
// The colour a pixel byte of the RGB24 mode stands for, as 0xRRGGBB.
uint32_t StubRgb24Colour(uint8_t pixel);

} // namespace camframe::testing
