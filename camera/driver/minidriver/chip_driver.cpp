// The driver's side of the chips: bridge registers over the framework's
// vendor requests, the EEPROM check at stream information, the chip
// initialisation for the open mode with the exposure engine configured
// after it, and the statistics registers read at capture start.

#include <cstring>

#include "camera/driver/minidriver/camera_context.h"
#include "camera/driver/pipeline/frame_header.h"

namespace rvcamvd {

bool VendorBridge::Write(uint16_t reg, uint16_t value)
{
    const NTSTATUS status = CamFrameVendorRequest(cam_, 0, value, reg, nullptr, nullptr, FALSE, nullptr, nullptr);
    return status == STATUS_SUCCESS || status == STATUS_PENDING;
}

// A read queued for later has no value yet: it counts as failed.
bool VendorBridge::Read(uint16_t reg, uint8_t &value)
{
    UCHAR byte = 0;
    ULONG length = 1;
    if (CamFrameVendorRequest(cam_, 0, 0, reg, &byte, &length, TRUE, nullptr, nullptr) != STATUS_SUCCESS || length != 1)
        return false;
    value = byte;
    return true;
}

void Wait(int milliseconds)
{
    LARGE_INTEGER interval;
    interval.QuadPart = -static_cast<LONGLONG>(milliseconds) * 10000;
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

void CheckEeprom(CameraContext *c)
{
    Engine &e = *c->engine;
    const bool valid = rvcam::pipeline::CheckEeprom(e.chip, e.eeprom);
    // The last word the check read: the checksum, unless the signature
    // already failed.
    const bool signed_ = e.eeprom.words[17] == rvcam::pipeline::EepromImage::Signature;
    WriteSettingsValue(u"EEPROMR", e.eeprom.words[signed_ ? 63 : 17]);
    c->DefectCorrection = valid;
}

void InitialiseChip(CameraContext *c)
{
    Engine &e = *c->engine;
    rvcam::pipeline::ChipMode chipMode;
    {
        const std::lock_guard hold(e.exposureLock);
        chipMode.width = static_cast<int>(c->Width);
        chipMode.bridgeClock = e.mode.bridgeClock;
        chipMode.sensorTiming = e.mode.sensorTiming;
        chipMode.bridgeMode = e.mode.bridgeMode;
        chipMode.exposureFlags = e.mode.exposureFlags;
    }
    chipMode.lineValue = c->Mode.lineValue;
    chipMode.bridgeWindow = c->Mode.bridgeWindow;
    chipMode.bridgeControl = c->Mode.bridgeControl;
    c->BridgeRevision = rvcam::pipeline::InitialiseChip(e.chip, chipMode, e.eeprom, Wait);
    const std::lock_guard hold(e.exposureLock);
    e.exposure.Configure(e.mode);
    e.exposure.SetAutoExposure(c->EnableAE != 0);
    e.exposure.SetAutoWhiteBalance(c->EnableAWB != 0);
    e.exposure.SetFlickerMode(static_cast<int>(c->Flicker.load()));
}

void ReadStatisticsRegisters(CameraContext *c)
{
    // Registers 0x8621 .. 0x8628 hold window 1's green 1, red, blue, green
    // 2, then window 2's; the header order puts window 2 first.
    uint8_t bytes[8] = {};
    for (int i = 0; i < 8; ++i) {
        uint8_t v = 0;
        c->engine->chip.ReadBridge(static_cast<uint16_t>(0x8621 + i), v);
        bytes[i < 4 ? i + 4 : i - 4] = v;
    }
    uint64_t packed = 0;
    std::memcpy(&packed, bytes, sizeof packed);
    c->Statistics = packed;
}

void ReapplyExposure(CameraContext *c, uint16_t request)
{
    Engine &e = *c->engine;
    const std::lock_guard hold(e.exposureLock);
    e.mode.slowModeRequest = request;
    e.exposure.Reapply(rvcam::pipeline::SlowScale(e.mode.bridgeClock));
    c->SlowMode = e.mode.slowMode;
}

rvcam::pipeline::FrameStatistics StatisticsOf(uint64_t packed)
{
    uint8_t bytes[8];
    std::memcpy(bytes, &packed, sizeof bytes);
    return rvcam::pipeline::ReadStatistics(std::span<const uint8_t, 8>(bytes, 8));
}

} // namespace rvcamvd
