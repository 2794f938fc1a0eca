/*
 * Runs the live preview, takes pictures and follows the camera's coming and going. StartPreview
 * finds the device and leaves its handle in control.preview, from which GrabPreviewFrame takes
 * frames, while ReadRawSnapshot reads a picture from a file. TakeSnapshot chooses between them by
 * rawMode, and both hand their bitmap to the user interface through AddPicture. Driver values are
 * read straight from the registry but written through the bridge in KM_resetRegistry.
 * OnCameraCheck drives all this at each check event and stays out while snapshotBusy is set.
 */
#include "camera/twain/preview.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "camera/common/device_list.h"
#include "camera/common/dib.h"
#include "camera/common/registry_values.h"
#include "platform/win32/files.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/timing.h"
#include "platform/win32/user_dialogs.h"

namespace twain {

int ReadDriverStatus(TwainControl &control)
{
    // The field keeps the status as last read, so code that needs the present one must call this
    // again.
    control.driverStatus = rvcam::common::ReadHklmDword(control.keyName, rvcamvd::DriverStatusName);
    return control.driverStatus;
}

void ChangeState(TwainControl &control, int state)
{
    if (control.calls.UiChangeState)
        control.calls.UiChangeState(control.ui, state);
}

void ResetPreview(TwainControl &control)
{
    if (control.preview && control.calls.CapReset)
        control.calls.CapReset(control.preview);
    // Cleared even when the reset call is missing, so later tests of the handle see no preview and
    // a second reset does nothing.
    control.preview = nullptr;
}

namespace {

// The description list, asked again when a device came between sizing and
// listing it; empty when there is none.
std::vector<char> ImagingDevices()
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int size = rvcam::common::ListImageDeviceDescriptions(nullptr, 0);
        // A list with an entry needs at least one character and a terminator.
        if (size < 2)
            return {};
        std::vector<char> list(static_cast<size_t>(size), '\0');
        // A result above the size offered means the list has grown since it was measured, so it is
        // measured again, three times at most.
        if (rvcam::common::ListImageDeviceDescriptions(list.data(), size) <= size)
            return list;
    }
    return {};
}

// On failure this may leave a handle in control.preview, which the caller must reset.
bool RunPreview(TwainControl &control, const char *description)
{
    const OutsideCalls &c = control.calls;
    if (!c.CapInit || !c.CapBuildPreview || !c.CapStartPreview)
        return false;
    control.preview = c.CapInit(control.module, control.hostParameter);
    if (!control.preview)
        return false;
    // Optional, unlike the three calls tested above. The rectangle's edges become a size: left 10
    // and right 330 give a width of 320.
    if (c.CapSetViewWnd)
        c.CapSetViewWnd(control.preview, control.uiWindow, control.view.left, control.view.top,
                        control.view.right - control.view.left, control.view.bottom - control.view.top);
    return c.CapBuildPreview(control.preview, description, control.width, control.height, control.fourCc) &&
           c.CapStartPreview(control.preview);
}

// Takes over the bitmap and frees it whether or not the interface accepted it, so the caller must
// not use the handle afterwards.
bool AddPicture(TwainControl &control, HGLOBAL picture, int kind)
{
    const int added = control.calls.UiAddImage ? control.calls.UiAddImage(control.ui, 0, picture, kind) : 0;
    win32::GlobalFree(picture);
    return added != 0;
}

} // namespace

bool StartPreview(TwainControl &control)
{
    const std::vector<char> list = ImagingDevices();
    // The list is a run of terminated texts closed by an empty one; each step skips a text and its
    // terminator.
    for (size_t at = 0; at < list.size() && list[at] != '\0';) {
        char description[MAX_PATH] = {};
        const std::string_view entry(&list[at]);
        at += entry.size() + 1;
        // The buffer starts zeroed and its last byte is never written, so a longer entry is cut
        // but still terminated.
        std::memcpy(description, entry.data(), std::min(entry.size(), size_t{MAX_PATH - 1}));
        // The full description names the camera from now on, so one that
        // would not fit the field whole is passed over.
        const size_t length = std::strlen(description);
        // The configured name may be just a part of the description. After a success the full
        // description replaces it, so a later start looks for that same device text.
        if (length < TextSize && std::string_view(description).find(control.deviceName) != std::string_view::npos &&
            RunPreview(control, description)) {
            std::memcpy(control.deviceName, description, length + 1);
            return true;
        }
        // Drops what a failed RunPreview left behind before the next entry is tried.
        ResetPreview(control);
    }
    return false;
}

// Opens and closes a bridge session for each write. The bridge reports success as 0, whereas this
// returns 1 when both the selection and the write succeeded, and 0 otherwise.
int KM_resetRegistry(TwainControl &control, const char *name, int32_t value)
{
    const OutsideCalls &c = control.calls;
    if (!c.BridgeInit || !c.BridgeUseCamera2 || !c.BridgeSetRegistry || !c.BridgeReset)
        return 0;
    void *bridge = c.BridgeInit();
    if (!bridge)
        return 0;
    int32_t set = -1;
    const int32_t used = c.BridgeUseCamera2(bridge, control.deviceName, control.vidPid, 0);
    if (used == 0)
        set = c.BridgeSetRegistry(bridge, name, value);
    // Reached whether or not the camera could be selected, so the session is always ended.
    c.BridgeReset(bridge);
    return used == 0 && set == 0 ? 1 : 0;
}

bool IsAllBlack(const BYTE *pixels, int width, int height)
{
    // An empty picture counts as black, which also keeps negative sizes out of the unsigned
    // product below.
    if (width <= 0 || height <= 0)
        return true;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    for (size_t i = 0; i < bytes; ++i) {
        if (pixels[i] != 0)
            return false;
    }
    return true;
}

int GrabPreviewFrame(TwainControl &control)
{
    // The upper limit keeps the buffer at 8192 * 8192 * 3 = 201326592 bytes or less, which fits
    // the 32-bit size passed to GrabFrame.
    if (!control.calls.GrabFrame || control.width == 0 || control.height == 0 || control.width > 8192 ||
        control.height > 8192)
        return 0;
    const LONG width = static_cast<LONG>(control.width);
    const LONG height = static_cast<LONG>(control.height);
    HGLOBAL picture = rvcam::common::CreatePackedDib(width, height, 24, 0, 0);
    if (!picture)
        return 0;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<BYTE> frame(rowBytes * static_cast<size_t>(height));
    int grabbed = 0;
    for (int attempt = 0; attempt < GrabAttempts; ++attempt) {
        int frameWidth = 0;
        int frameHeight = 0;
        grabbed = control.calls.GrabFrame(control.preview, frame.data(), static_cast<uint32_t>(frame.size()),
                                          &frameWidth, &frameHeight);
        // Stops once the library reports a frame size or delivers a frame with some colour in it.
        // Black frames are tried again, but one from the last attempt is still accepted.
        if (frameWidth != 0 || frameHeight != 0 || (grabbed && !IsAllBlack(frame.data(), width, height)))
            break;
    }
    if (!grabbed) {
        win32::GlobalFree(picture);
        return 0;
    }
    // The frame's rows are packed; the bitmap's are padded to 4 bytes.
    void *dib = win32::GlobalLock(picture);
    BYTE *bits = rvcam::common::GetDibBits(dib);
    // At a width of 322 a packed row has 966 bytes and a padded one 968, so copying the frame as
    // one block would slant the picture.
    const DWORD stride = rvcam::common::DibRowSize(width, 24);
    for (LONG row = 0; row < height; ++row)
        std::memcpy(bits + static_cast<size_t>(row) * stride, frame.data() + static_cast<size_t>(row) * rowBytes,
                    rowBytes);
    win32::GlobalUnlock(picture);
    // The products are formed in 64 bits to avoid overflow, and the 0xFFFF limits keep the casts
    // to WORD from cutting a size. If resizing fails, the picture goes on in its own size.
    if (static_cast<long long>(width) * height != static_cast<long long>(control.snapWidth) * control.snapHeight &&
        control.snapWidth > 0 && control.snapWidth <= 0xFFFF && control.snapHeight > 0 &&
        control.snapHeight <= 0xFFFF) {
        HGLOBAL resized = rvcam::common::ResizeDib(picture, static_cast<WORD>(control.snapWidth),
                                                   static_cast<WORD>(control.snapHeight));
        if (resized) {
            win32::GlobalFree(picture);
            picture = resized;
        }
    }
    return AddPicture(control, picture, 1) ? 1 : 0;
}

int ReadRawSnapshot(TwainControl &control)
{
    if (control.rawFile[0] == '\0')
        return 0;
    HANDLE file = win32::CreateFileA(control.rawFile, win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                                     win32::OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    HGLOBAL picture = rvcam::common::CreatePackedDib(RawWidth, RawHeight, 24, 0, 0);
    bool read = false;
    // The file has just been opened, so moving from the current position must land exactly on
    // RawHeaderBytes; any other answer is a failure.
    if (picture && win32::SetFilePointer(file, RawHeaderBytes, nullptr, win32::FILE_CURRENT) == RawHeaderBytes) {
        constexpr DWORD bytes = RawWidth * RawHeight * 3;
        DWORD got = 0;
        void *dib = win32::GlobalLock(picture);
        // A file that ends early is refused. Reading all rows at once works only while RawWidth *
        // 3 is a multiple of 4, as bitmap rows are padded to that.
        read = win32::ReadFile(file, rvcam::common::GetDibBits(dib), bytes, &got, nullptr) && got == bytes;
        win32::GlobalUnlock(picture);
    }
    // Closed before the failure returns below, so each of them has only the bitmap to deal with.
    win32::CloseHandle(file);
    if (!picture)
        return 0;
    if (!read) {
        win32::GlobalFree(picture);
        return 0;
    }
    return AddPicture(control, picture, 1) ? 1 : 0;
}

namespace {

// Polls SnapShot until the driver answers 1 or 2 or the wait is over,
// sleeping between polls and handling the window's queued messages, so
// that the window repaints while the camera takes its still.
int WaitForStill(TwainControl &control)
{
    const DWORD start = win32::GetTickCount();
    for (;;) {
        const int answer = rvcam::common::ReadHklmDword(control.keyName, "SnapShot");
        if (answer == 1 || answer == 2)
            return answer;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 0x20. As the test follows the read, the value is read at least once.
        if (win32::GetTickCount() - start >= SnapshotWait)
            return 0;
        // A camera check can arrive among these messages; snapshotBusy, set by TakeSnapshot, makes
        // OnCameraCheck ignore it.
        win32::PumpWindowMessages();
        win32::Sleep(SnapshotPoll);
    }
}

} // namespace

// Outside raw modes 1 and 2 the picture is a preview frame. In those modes a nonzero requested
// asks the driver for a new still, and 0 reads the file of one already taken, as after the
// camera's button.
int TakeSnapshot(TwainControl &control, int requested)
{
    control.snapshotBusy = 1;
    win32::ShowWaitCursor(true);
    int result = 0;
    if (control.rawMode != 1 && control.rawMode != 2) {
        KM_resetRegistry(control, "SnapShot", 0);
        result = GrabPreviewFrame(control);
    } else if (requested) {
        // A stale answer left from an earlier still must not be taken for
        // this one's.
        KM_resetRegistry(control, "SnapShot", 0);
        KM_resetRegistry(control, "SnapShoot", 1);
        // Only an answer of 1 leads to the raw file. An answer of 2 or a timeout withdraws the
        // request and falls back to a preview frame.
        if (WaitForStill(control) == 1) {
            KM_resetRegistry(control, "SnapShot", 0);
            result = ReadRawSnapshot(control);
        } else {
            KM_resetRegistry(control, "SnapShoot", 0);
            KM_resetRegistry(control, "SnapShot", 0);
            result = GrabPreviewFrame(control);
        }
    } else {
        KM_resetRegistry(control, "SnapShot", 0);
        result = ReadRawSnapshot(control);
    }
    win32::ShowWaitCursor(false);
    control.snapshotBusy = 0;
    return result;
}

// Handles absence first, then removal, and only then the camera's button, so a button value is not
// acted on while the camera is gone.
void OnCameraCheck(TwainControl &control)
{
    if (control.snapshotBusy)
        return;
    if (control.cameraAbsent) {
        // Any status but removed counts as the camera's return.
        if (ReadDriverStatus(control) != StatusRemoved) {
            StartPreview(control);
            control.cameraAbsent = 0;
            ChangeState(control, StateReady);
        }
        return;
    }
    if (ReadDriverStatus(control) == StatusRemoved) {
        // The handle belongs to the device that left, so it is dropped; the download marks and the
        // thumbnail count start over for the next one.
        ResetPreview(control);
        control.cameraAbsent = 1;
        control.downloaded = 0;
        control.thumbnailCounter = 0;
        downloadCompleted = 0;
        ChangeState(control, StateAbsent);
        return;
    }
    if (control.cameraButton == 0 || control.downloadBusy)
        return;
    const int button = rvcam::common::ReadHklmDword(control.keyName, "SnapShot");
    if (button == 1) {
        // The value is cleared before the picture is read, and again after the grab in the other
        // branch; left set, it would trigger another picture at the next check.
        KM_resetRegistry(control, "SnapShot", 0);
        TakeSnapshot(control, 0);
    } else if (button == 2) {
        GrabPreviewFrame(control);
        KM_resetRegistry(control, "SnapShot", 0);
    } else {
        // Without a press the state stays as it is; the change to ready below follows only an
        // attempted picture.
        return;
    }
    ChangeState(control, StateReady);
}

} // namespace twain
