// The frame worker's part: a raw frame into the capture pin's format, the
// last good output repeated for a bad frame, slow mode in and out, the
// still hook and the exposure engine's step.

#include <algorithm>
#include <cstring>

#include "camera/driver/minidriver/camera_context.h"
#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/decoders.h"
#include "camera/driver/pipeline/defects.h"

namespace rvcamvd {

namespace pl = rvcam::pipeline;

namespace {

// The characters are packed with the first in the lowest byte: 0x30323449 lies in memory as 49 34
// 32 30, which reads I420.
constexpr ULONG FourCCI420 = 0x30323449;
constexpr ULONG FourCCIyuv = 0x56555949;
constexpr ULONG FourCCSp5a = 0x41355053;
constexpr ULONG FourCCSp5b = 0x42355053;

// Slow-mode (bridge clock, sensor timing) of the large frames' rows.
constexpr uint16_t SlowPairs[5][2] = {{10, 0}, {12, 16}, {13, 50}, {14, 28}, {15, 6}};

// These numbers must stay equal to the defaults published in ProcAmpItems. Only at them may
// Convert leave the proc-amp out on its way to RGB. Sharpness is missing on purpose, because
// Convert hands it to the conversions directly.
bool DefaultSettings(const CameraContext *c)
{
    return c->Brightness == 128 && c->Contrast == 0 && c->Gamma == 0 && c->Saturation == 32 && c->Hue == 0;
}

// The open format's image, never more than either buffer holds.
ULONG CopyBytes(const CameraContext *c, ULONG outputSize, ULONG bufferSize)
{
    return std::min({c->ImageBytes, outputSize, bufferSize});
}

// Callers return its result as a completed read. Their output may hold the leavings of a failed
// conversion, which the copy overwrites up to the size of the image.
void RepeatLast(CameraContext *c, PUCHAR output, ULONG outputSize, PULONG returned)
{
    // Before the first good frame there is no picture to repeat: the read
    // completes without one rather than with a black frame.
    if (!c->HaveLastOutput) {
        *returned = 0;
        return;
    }
    std::memcpy(output, c->LastOutput, CopyBytes(c, outputSize, LastOutputBytes));
    *returned = outputSize;
}

bool ApplyProcAmp(CameraContext *c, std::span<uint8_t> i420)
{
    // Held for the whole pass, so that code changing procAmp under the same lock cannot switch
    // tables in the middle of a picture.
    const std::lock_guard hold(c->engine->procAmpLock);
    return c->engine->procAmp.Apply(i420, static_cast<int>(c->Width), static_cast<int>(c->Height));
}

bool SoftwareDefects(const CameraContext *c) { return c->DefectCorrection && !c->engine->eeprom.ListInBridge(); }

// Decoder C on the frame, after the frame before in mode 2 when frames
// were missed on the revision-2 bridge. The frame before is the worker's
// own copy: the packet path keeps filling its buffers meanwhile.
bool DecodeLarge(CameraContext *c, std::span<const uint8_t> raw)
{
    Engine &e = *c->engine;
    const int mode = c->BridgeRevision;
    // OnRawFrame has already moved both numbers on. After frame 5, frame 6 passes this test as
    // consecutive, while frame 7 does not and has the frame before it decoded first.
    if (mode == 2 && static_cast<int>(c->LastHeader) != c->PreviousHeader + 1) {
        ULONG length;
        KIRQL old;
        // The packet path replaces PacketCopy[0] and its length under this lock, so taking both
        // inside it keeps them a matching pair. The decoding waits until after the release, since
        // a spin lock holds the processor at dispatch level.
        KeAcquireSpinLock(&c->PreviousLock, &old);
        length = c->PacketCopyLength[0];
        std::memcpy(c->WorkerPrevious, c->PacketCopy[0], length);
        KeReleaseSpinLock(&c->PreviousLock, old);
        const bool previous = pl::DecodeC(e.area, {c->WorkerPrevious, length}, 2);
        // OnRawFrame has counted the current frame already and drops the first one, so the count
        // is 2 for the first frame that gets here. That one may go on without a usable
        // predecessor; from 3 on the failure ends the conversion and the last output is repeated.
        if (!previous && c->FramesSinceAllocation > 2)
            return false;
    }
    if (!pl::DecodeC(e.area, raw, mode))
        return false;
    // Defects are corrected in the decoded area before the conversion to a picture, as
    // interpolation would spread a bad pixel over its neighbours.
    if (SoftwareDefects(c))
        pl::CorrectDefectsRaw(e.area, e.eeprom);
    return true;
}

// The decoder writes finished RGB into the caller's span, so defects are corrected there and not
// in the area as for large frames. A decoder answers the bytes it used, and zero means that the
// data could not be decoded.
bool DecodeSmall(CameraContext *c, std::span<const uint8_t> raw, std::span<uint8_t> rgb)
{
    Engine &e = *c->engine;
    const size_t used = c->Width == 176 ? pl::DecodeA(e.area, raw, rgb) : pl::DecodeB(e.area, raw, rgb);
    if (used == 0)
        return false;
    if (SoftwareDefects(c))
        pl::CorrectDefectsRgb(rgb, static_cast<int>(c->Width), static_cast<int>(c->Height), e.eeprom);
    return true;
}

// The frame in the pin's format into the output buffer.
bool Convert(CameraContext *c, std::span<const uint8_t> raw, std::span<uint8_t> output)
{
    Engine &e = *c->engine;
    const pl::ToneSteps tone;
    const int sharpness = static_cast<int>(c->Sharpness.load());
    // This picks the decoder family: widths such as 320 and 352 go to DecodeLarge, 176 and below
    // to DecodeSmall. Large frames also take the sharpness three steps higher, so the property's 0
    // to 5 become 3 to 8.
    const bool large = c->Width >= 320;
    const std::span<uint8_t> i420Work(c->I420Work, I420WorkBytes);
    const size_t i420Bytes = pl::I420Bytes(static_cast<int>(c->Width), static_cast<int>(c->Height));
    if (c->FourCC == FourCCI420 || c->FourCC == FourCCIyuv) {
        if (large) {
            if (!DecodeLarge(c, raw) ||
                !pl::LargeFrameToI420(e.area, i420Work, tone, pl::LargeFrameMatrix, sharpness + 3))
                return false;
            // The large picture is built in I420Work first, so the copy needs its own check that
            // the output can take it.
            if (output.size() < i420Bytes)
                return false;
            std::memcpy(output.data(), c->I420Work, i420Bytes);
        } else {
            const std::span<uint8_t> small(c->SmallFrame, SmallFrameBytes);
            if (!DecodeSmall(c, raw, small) ||
                !pl::SmallFrameToI420(e.area, small, output, tone, pl::SmallFrameMatrix, sharpness))
                return false;
        }
        ApplyProcAmp(c, output.first(i420Bytes));
        return true;
    }
    // The proc-amp works on I420 alone. At default settings RGB is therefore made in one
    // conversion, and otherwise the picture goes to I420Work, through the proc-amp and from there
    // to RGB.
    const bool plain = DefaultSettings(c);
    if (large) {
        if (!DecodeLarge(c, raw))
            return false;
        if (plain)
            return pl::LargeFrameToRgb24(e.area, output, tone, pl::LargeFrameMatrix, sharpness + 3);
        if (!pl::LargeFrameToI420(e.area, i420Work, tone, pl::LargeFrameMatrix, sharpness + 3))
            return false;
    } else {
        // The output buffer doubles as the decoder's workspace here. Its contents are the source
        // of the next conversion and are overwritten by the final RGB, so nothing may write to it
        // in between.
        if (!DecodeSmall(c, raw, output))
            return false;
        if (plain)
            return pl::SmallFrameToRgb24(e.area, output, tone, pl::SmallFrameMatrix, sharpness);
        if (!pl::SmallFrameToI420(e.area, output, i420Work, tone, pl::SmallFrameMatrix, sharpness))
            return false;
    }
    ApplyProcAmp(c, i420Work.first(i420Bytes));
    return pl::I420ToRgb24(i420Work.first(i420Bytes), output, static_cast<int>(c->Width), static_cast<int>(c->Height));
}

void ExposureStep(CameraContext *c)
{
    Engine &e = *c->engine;
    const std::lock_guard hold(e.exposureLock);
    // The packet path raises StatisticsBusy while it replaces the statistics, and the engine is
    // told so along with the value.
    e.exposure.Step(StatisticsOf(c->Statistics), c->StatisticsBusy != 0);
    // This copy is what SlowModeEntry, SlowModeExit and the packet path's flag check read without
    // taking exposureLock.
    c->SlowMode = e.mode.slowMode;
}

void SlowModeEntry(CameraContext *c)
{
    // It takes two flagged headers in a row, because the packet path sets FlaggedFrames back to
    // zero at an unflagged one. SlowMode is not set here but follows from the engine's mode in
    // ExposureStep.
    if (c->Width < 320 || c->FlaggedFrames <= 1 || c->SlowMode)
        return;
    {
        const std::lock_guard hold(c->engine->exposureLock);
        // The clamp keeps the index inside the table whatever the row: row 3 gives {13, 50}, and
        // row 0 is treated as row 1.
        const auto &pair = SlowPairs[std::clamp(c->Mode.row, 1, 5) - 1];
        c->engine->mode.bridgeClock = pair[0];
        c->engine->mode.sensorTiming = pair[1];
    }
    ReapplyExposure(c, 1);
}

// Slow mode is left after ten small frames in a row. The tenth brings SmallFrames to 10, and the
// next call restores the normal pair before it looks at its own frame's size.
void SlowModeExit(CameraContext *c, ULONG compressed)
{
    if (!c->SlowMode) {
        c->SmallFrames = 0;
        return;
    }
    if (c->SmallFrames >= 10 && c->Width >= 320) {
        {
            const std::lock_guard hold(c->engine->exposureLock);
            c->engine->mode.bridgeClock = 7;
            c->engine->mode.sensorTiming = 6;
        }
        c->SmallFrames = 0;
        // OnRawFrame shows the last output in place of the next two good frames, which covers the
        // change of timing. The current frame is still converted.
        c->RepeatCount = 2;
        ReapplyExposure(c, 2);
    }
    // One frame above the threshold starts the count again from zero.
    c->SmallFrames = compressed <= c->Mode.threshold ? static_cast<USHORT>(c->SmallFrames + 1) : 0;
}

} // namespace

NTSTATUS OnRawFrame(PDEVICE_OBJECT, PVOID cam, PVOID frameContext, PVOID output, ULONG outputSize, PVOID raw,
                    ULONG rawSize, ULONG packets, PULONG bytesReturned, ULONG bytesReceived, ULONG stream)
{
    CameraContext *c = ContextOf(cam);
    if (output == nullptr) {
        *bytesReturned = 0;
        return STATUS_CANCELLED;
    }
    if (stream != 0 || c->engine == nullptr || c->LastOutput == nullptr) {
        *bytesReturned = 0;
        return STATUS_SUCCESS;
    }
    const auto *rawBytes = static_cast<const uint8_t *>(raw);
    // Only what arrived is read, never past the raw buffer.
    const ULONG received = std::min(bytesReceived, rawSize);
    // The numbers move on for bad and dropped frames too. A frame too short to hold a number
    // leaves both equal, so after 5 and an empty frame, 7 is compared with 5 and counts as
    // following a gap.
    c->PreviousHeader = c->LastHeader;
    if (received > pl::HeaderFrameNumber)
        c->LastHeader = rawBytes[pl::HeaderFrameNumber];
    // The first frame after an allocation brings no picture, but its number has been kept above
    // for comparison with the second.
    if (c->FramesSinceAllocation++ == 0) {
        *bytesReturned = 0;
        return STATUS_SUCCESS;
    }
    SlowModeEntry(c);
    auto *out = static_cast<PUCHAR>(output);
    // The frame's length from the bytes it brought; a frame without
    // packets or without data past its header is bad.
    const bool bad = packets == 0 || received <= pl::FrameHeaderBytes;
    const ULONG compressed = bad ? 0 : received - static_cast<ULONG>(pl::FrameHeaderBytes);
    // Zero means that the packet path left no verdict in the frame's context. PreviousFrameGood
    // then stands in, though it describes the frame that ended last, which may be a later one than
    // this.
    const ULONG verdict = frameContext != nullptr ? *static_cast<const ULONG *>(frameContext) : 0;
    const bool good = verdict != 0 ? verdict == FrameGood : c->PreviousFrameGood != 0;
    if (bad || !good || c->RepeatCount > 0) {
        // Only good frames use up the repeats, so bad ones in between make the pause longer.
        if (!bad && good && c->RepeatCount > 0)
            --c->RepeatCount;
        RepeatLast(c, out, outputSize, bytesReturned);
        return STATUS_SUCCESS;
    }
    // Placed after the repeats, so frames that are not shown do not count towards leaving slow
    // mode.
    SlowModeExit(c, compressed);
    if (c->FourCC == FourCCSp5a || c->FourCC == FourCCSp5b) {
        const ULONG n = std::min(compressed, std::min(outputSize, received));
        std::memcpy(out, rawBytes, n);
        // The length goes into bytes 3 to 6 with the highest first: 5000 is 0x1388 and is stored
        // as 00 00 13 88. Byte 6 needs an output of at least seven.
        if (outputSize >= 7) {
            out[3] = static_cast<UCHAR>(compressed >> 24);
            out[4] = static_cast<UCHAR>(compressed >> 16);
            out[5] = static_cast<UCHAR>(compressed >> 8);
            out[6] = static_cast<UCHAR>(compressed);
        }
        *bytesReturned = outputSize;
        // The statistics come from the frame's first packet and not from the picture, so exposure
        // control also runs for a format that is never converted.
        ExposureStep(c);
        return STATUS_SUCCESS;
    }
    if (!Convert(c, {rawBytes, received}, {out, outputSize})) {
        RepeatLast(c, out, outputSize, bytesReturned);
        return STATUS_SUCCESS;
    }
    // Saved after the proc-amp, so a repeated picture looks like the one shown before it. This
    // must stay behind the failure exit, or a half-converted frame would become the one to repeat.
    std::memcpy(c->LastOutput, out, CopyBytes(c, outputSize, LastOutputBytes));
    c->HaveLastOutput = true;
    *bytesReturned = outputSize;
    // A still needs a freshly converted picture, so a request waits through repeated frames. The
    // last argument tells CaptureStill whether the pin's FourCC is zero, for which Convert writes
    // RGB24.
    if (c->CaptureRequested == 1 && c->FrameCaptured == 0 && c->FileWriting == 0)
        CaptureStill(c, out, CopyBytes(c, outputSize, LastOutputBytes), c->FourCC == 0);
    ExposureStep(c);
    return STATUS_SUCCESS;
}

} // namespace rvcamvd
