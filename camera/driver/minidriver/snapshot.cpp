// The still handshake with user mode through the registry, and the raw
// still file it hands over.

#include <cstring>

#include "camera/driver/minidriver/camera_context.h"
#include "camera/driver/minidriver/rvcamvd.h"
#include "camera/driver/pipeline/conversion.h"

namespace rvcamvd {

namespace {

// Turns a delivered frame into a 352 x 288 raw still file and tells user mode the outcome through
// two registry values. CaptureStill puts the pixels behind the header space in the Still buffer,
// sets FrameCaptured and runs the poll. If a still is armed, the poll writes the file, posts
// SnapShot as 1 or 2 and clears SnapShoot. It then reads both values again, and the next poll acts
// on those readings.
constexpr int StillWidth = 352;
constexpr int StillHeight = 288;
constexpr ULONG PixelBytes = StillWidth * StillHeight * 3;
constexpr NTSTATUS NoSuchFile = static_cast<NTSTATUS>(0xC000000F);

// Stores the low byte first, one byte at a time, so odd offsets such as 0x41 work: 352 (0x160)
// becomes 0x60, 0x01.
void Put16(PUCHAR at, USHORT value)
{
    at[0] = static_cast<UCHAR>(value);
    at[1] = static_cast<UCHAR>(value >> 8);
}

// A bottom-up RGB24 picture of w x h stretched over the still's whole
// pixel area (nearest pixel), so that the file always holds one picture.
void ScaleUp(const uint8_t *source, int width, int height, PUCHAR pixels)
{
    for (int y = 0; y < StillHeight; ++y) {
        // Integer division keeps the row below height: at height 144, y = 287 gives row 143, and y
        // = 0 and 1 both give row 0.
        const uint8_t *row = source + static_cast<size_t>(y * height / StillHeight) * width * 3;
        PUCHAR to = pixels + static_cast<size_t>(y) * StillWidth * 3;
        for (int x = 0; x < StillWidth; ++x)
            std::memcpy(to + x * 3, row + static_cast<size_t>(x * width / StillWidth) * 3, 3);
    }
}

} // namespace

void ResetSnapshot(CameraContext *c)
{
    c->Armed = 0;
    WriteSettingsValue(u"SnapShot", 0);
    WriteSettingsValue(u"SnapShoot", 0);
    c->LastRequestRead = 0;
    c->LastResultRead = 0;
    c->CaptureRequested = 0;
    c->FrameCaptured = 0;
    c->FileWriting = 0;
    c->PollBusy = false;
}

void CaptureStill(CameraContext *c, const uint8_t *output, ULONG bytes, bool rgb)
{
    const int w = static_cast<int>(c->Width), h = static_cast<int>(c->Height);
    PUCHAR pixels = c->Still + StillHeaderBytes;
    const uint8_t *picture = output;
    if (!rgb) {
        // The I420 frame as RGB24, in the small-frame buffer this frame no
        // longer needs.
        std::memcpy(c->I420Work, output, bytes);
        // A failed conversion ends here without a poll, so this frame posts no result and the
        // request stays.
        if (!rvcam::pipeline::I420ToRgb24({c->I420Work, bytes}, {c->SmallFrame, SmallFrameBytes}, w, h))
            return;
        picture = c->SmallFrame;
    }
    if (w == StillWidth && h == StillHeight)
        std::memcpy(pixels, picture, PixelBytes);
    else
        ScaleUp(picture, w, h, pixels);
    c->FrameCaptured = 1;
    SnapshotPoll(c);
}

void SnapshotPoll(CameraContext *c)
{
    // A caller that finds a poll under way leaves at once instead of waiting. FrameCaptured stays
    // set unless the running poll takes it, so a later poll can still pick the frame up.
    if (c->PollBusy.exchange(true))
        return;
    if (c->FrameCaptured == 1 && c->Armed == 1) {
        // This is SnapShot as an earlier poll read it, or 0 after a reset. Anything but 0 drops
        // the frame without touching the file, and the request stays armed for a later frame.
        if (c->LastResultRead == 0) {
            NTSTATUS written = STATUS_UNSUCCESSFUL;
            if (c->FileWriting.exchange(1) == 0) {
                written = WriteRawStill(c);
                c->FileWriting = 0;
            }
            // User mode reads the file only on 1: a still that did not
            // reach the file is reported as failed.
            WriteSettingsValue(u"SnapShot", NT_SUCCESS(written) ? 1 : 2);
            WriteSettingsValue(u"SnapShoot", 0);
            c->CaptureRequested = 0;
            c->Armed = 0;
        }
        c->FrameCaptured = 0;
    }
    ULONG request = 0, result = 0;
    // A value that cannot be read counts as -1, which is neither a request (1) nor leave to write
    // (0).
    c->LastRequestRead = ReadSettingsValue(u"SnapShoot", request) ? static_cast<LONG>(request) : -1;
    c->LastResultRead = ReadSettingsValue(u"SnapShot", result) ? static_cast<LONG>(result) : -1;
    if (c->LastRequestRead == 1 && c->Armed == 1 && c->CaptureRequested == 0)
        c->CaptureRequested = 1;
    c->PollBusy = false;
}

NTSTATUS WriteRawStill(CameraContext *c)
{
    PUCHAR header = c->Still;
    std::memset(header, 0, StillHeaderBytes);
    header[0x40] = 1;
    Put16(header + 0x41, StillWidth);
    Put16(header + 0x43, StillHeight);
    Put16(header + 0x45, 1843);
    Put16(header + 0x47, 289);
    header[0x49] = 8;
    header[0x4A] = 7;
    UNICODE_STRING path;
    RtlInitUnicodeString(&path, KernelStillFile.data());
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    HANDLE file = nullptr;
    IO_STATUS_BLOCK io{};
    if (!NT_SUCCESS(ZwCreateFile(&file, GENERIC_WRITE | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                 0, FILE_OVERWRITE_IF, FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, nullptr,
                                 0)))
        return NoSuchFile;
    const NTSTATUS status = ZwWriteFile(file, nullptr, nullptr, nullptr, &io, c->Still,
                                        static_cast<ULONG>(StillFileBytes), nullptr, nullptr);
    ZwClose(file);
    // A short write counts as a failure too, even when the call itself succeeded.
    return NT_SUCCESS(status) && io.Information == StillFileBytes ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

} // namespace rvcamvd
