#pragma once

// A video minidriver for the stream class's own tests. It registers through
// StreamClassRegisterAdapter and answers the requests it is sent: one
// capture pin (stream 0) with an RGB24 range of 160 x 120, the video and
// capture categories, a device property set and two stream property sets.
// Reads wait in its queue; while the stream runs, a frame timer of its own
// on the machine's clock fills the oldest read every frame interval with
// the frame's bytes, its time on the master clock and its number (a frame
// with no read waiting is counted as dropped). What it answers, and whether
// it cancels, ends its reads at close or at surprise removal, or sets a
// time-out on them, the test's script says. One device on the machine at a
// time.

#include <mutex>
#include <vector>

#include "platform/streaming/stream_class.h"

namespace streaming::testing {

constexpr ULONG FrameWidth = 160, FrameHeight = 120;
constexpr ULONG FrameBytes = FrameWidth * 3 * FrameHeight;
// 25 frames a second, in 100-ns units.
constexpr LONGLONG FrameInterval = 400'000;

// The device property set: id 0 a LONG that can be read and written, id 1
// one that can only be read.
inline constexpr GUID TestDeviceSet = {0x3C1E2B70, 0x51A4, 0x4D0B, {0x9E, 0x21, 0x7A, 0x44, 0x10, 0xC3, 0x5D, 0x02}};
// The pin's second property set (the first is the dropped-frames set): id
// 0 a LONG that can be read and written.
inline constexpr GUID TestStreamSet = {0x8F0D6A13, 0x2E77, 0x4B95, {0xA1, 0x6C, 0x30, 0x5B, 0xE2, 0x91, 0x4F, 0x7D}};

// What the minidriver answers; set before the device starts or the
// request is sent.
struct MinidriverScript {
    NTSTATUS initialize = STATUS_SUCCESS;
    NTSTATUS streamInfo = STATUS_SUCCESS;
    NTSTATUS openStream = STATUS_SUCCESS;
    NTSTATUS closeStream = STATUS_SUCCESS;
    NTSTATUS setState = STATUS_SUCCESS;
    NTSTATUS property = STATUS_SUCCESS; // of a property request it knows
    NTSTATUS power = STATUS_SUCCESS;
    // A read completed at once with this status, unless it is pending.
    NTSTATUS read = STATUS_PENDING;
    // It registers a cancel handler, which completes the read cancelled.
    bool cancels = true;
    // At close it completes the stream's waiting reads cancelled.
    bool completesOnClose = true;
    // At surprise removal it completes its waiting reads with
    // STATUS_DEVICE_REMOVED.
    bool completesOnRemoval = true;
    // Seconds of the time-out it gives each read (0: none); its time-out
    // handler completes the read with STATUS_IO_TIMEOUT.
    ULONG readTimeout = 0;
};

// What the minidriver saw.
struct MinidriverLog {
    std::vector<SRB_COMMAND> commands; // every request, in order
    int cancels = 0;
    int timeouts = 0;
    int droppedFrames = 0;
    LONG deviceValue = 0; // the device set's id 0
    LONG streamValue = 0; // the stream set's id 0
    ULONG lastPropertySetIndex = ~0u;
    KSSTATE state = KSSTATE_STOP;
    DEVICE_POWER_STATE power = PowerDeviceUnspecified; // the last it took
    bool masterClock = false;
    // Reads still in its queue.
    size_t waitingReads = 0;
    // Its device event's enables less its disables.
    int eventEnables = 0;
};

// The script is read at each request; whether there is a cancel handler,
// when the driver is loaded.
MinidriverScript &minidriverScript();
void ResetMinidriverScript();
// A copy, taken under the minidriver's lock.
MinidriverLog minidriverLog();

// The entry, for Machine::LoadDriver; clears the log.
NTSTATUS TestMinidriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

// The device's one event (the still-button set's id 0) as the minidriver
// signals it.
void SignalTestEvent();

// The RGB24 range of the pin, and the format the minidriver opens for it.
std::vector<uint8_t> TestRange();
std::vector<uint8_t> TestFormat();
// Byte i of frame n.
uint8_t FrameByte(LONGLONG n, size_t i);

} // namespace streaming::testing
