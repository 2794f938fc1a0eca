// The isochronous packets of a frame: good and bad packets, the sequence
// bytes, frame pacing, the flag byte and the statistics of the frame's
// first packet. Runs in the transfer completion at dispatch level.

#include <cstring>

#include "camera/driver/minidriver/camera_context.h"

namespace rvcamvd {

namespace {

constexpr UCHAR Filler = 255;
constexpr size_t StatisticsOffset = 7;

bool PacingApplies(const CameraContext *c)
{
    return (c->FrameInterval > 510000 && c->Width > 176) || (c->FrameInterval > 340000 && c->Width <= 176);
}

void Append(CameraContext *c, const UCHAR *bytes, ULONG length)
{
    ULONG &used = c->PacketCopyLength[1];
    if (static_cast<ULONGLONG>(used) + length <= PacketCopyBytes) {
        std::memcpy(c->PacketCopy[1] + used, bytes, length);
        used += length;
    }
}

} // namespace

ULONG OnUsbPacket(PDEVICE_OBJECT, PVOID cam, PVOID frameContext, USBD_ISO_PACKET_DESCRIPTOR *, PUCHAR,
                  USBD_ISO_PACKET_DESCRIPTOR *packet, PUCHAR data, PBOOLEAN frameComplete, PULONG packetFlags,
                  PULONG validDataOffset)
{
    CameraContext *c = ContextOf(cam);
    *packetFlags = 0;
    *validDataOffset = 0;
    const ULONG p = c->PacketSize;
    const ULONG length = packet->Length;
    const bool good = (packet->Status == USBD_STATUS_SUCCESS && length == p && p > 0) ||
                      (packet->Status == USBD_STATUS_ISO_SHORT_PACKET && length < p);
    if (!good || length == 0 || c->PacketCopy[1] == nullptr) {
        // An empty short packet carries no sequence byte: nothing to count.
        if (!good)
            ++c->PacketErrors;
        return 0;
    }
    const UCHAR sequence = data[0];
    if (sequence == Filler)
        return 0;
    // A short packet adds what it carries, not a whole packet's bytes.
    const ULONG payload = length - 1;
    if (sequence != 0) {
        if (sequence != c->ExpectedSequence)
            ++c->PacketErrors;
        c->ExpectedSequence = c->ExpectedSequence >= 254 ? 1 : static_cast<UCHAR>(c->ExpectedSequence + 1);
        Append(c, data + 1, payload);
        return c->DropFlag ? 0 : length;
    }

    if (frameContext != nullptr && PacingApplies(c)) {
        const LONGLONG now = Now();
        LONGLONG deadline = c->Deadline;
        if (now < deadline) {
            c->DropFlag = 1;
        } else {
            c->DropFlag = 0;
            while (deadline <= now)
                deadline += c->FrameInterval;
            c->Deadline = deadline;
        }
    }
    if (!c->DropFlag)
        *frameComplete = TRUE;
    c->ExpectedSequence = 1;
    {
        // Copy 1, the frame before, is the worker's to copy out.
        KeAcquireSpinLockAtDpcLevel(&c->PreviousLock);
        std::memcpy(c->PacketCopy[0], c->PacketCopy[2], c->PacketCopyLength[2]);
        c->PacketCopyLength[0] = c->PacketCopyLength[2];
        KeReleaseSpinLockFromDpcLevel(&c->PreviousLock);
    }
    std::memcpy(c->PacketCopy[2], c->PacketCopy[1], c->PacketCopyLength[1]);
    c->PacketCopyLength[2] = c->PacketCopyLength[1];
    c->PacketCopyLength[1] = 0;
    Append(c, data + 1, payload);
    const UCHAR flags = payload > 0 ? data[1] : 0;
    if ((flags & 0x80) && !c->SlowMode) {
        ++c->FlaggedFrames;
        c->PreviousFrameGood = 0;
    } else {
        c->PreviousFrameGood = c->PacketErrors == 0 ? 1 : 0;
        c->FlaggedFrames = 0;
    }
    if (length >= StatisticsOffset + 8) {
        c->StatisticsBusy = 1;
        uint64_t packed = 0;
        std::memcpy(&packed, data + StatisticsOffset, sizeof packed);
        c->Statistics = packed;
        c->StatisticsBusy = 0;
    }
    // The verdict travels with the frame it is about: the worker may run
    // after later frames have begun.
    if (frameContext != nullptr && *frameComplete)
        *static_cast<ULONG *>(frameContext) = c->PreviousFrameGood ? FrameGood : FrameBad;
    c->PacketErrors = 0;
    return c->DropFlag ? 0 : length;
}

} // namespace rvcamvd
