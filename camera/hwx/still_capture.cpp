#include "camera/hwx/still_capture.h"

#include <cstring>
#include <string>

#include "camera/common/dib.h"
#include "camera/contracts/camera_driver.h"
#include "camera/hwx/camera_values.h"
#include "platform/win32/files.h"
#include "platform/win32/folders.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/timing.h"

namespace hwx {

namespace {

using rvcam::common::CreatePackedDib;
using rvcam::common::GetDibBits;
using rvcam::common::ResizeDib;

constexpr int RawWidth = 352;
constexpr int RawHeight = 288;
constexpr DWORD RawHeader = 1024;
constexpr DWORD RawPixels = RawWidth * RawHeight * 3;

// One request to the driver: SnapShot reset first, so that a result left
// from an earlier still cannot pass for this one, then SnapShoot armed and
// SnapShot read until the driver answers 1 (done) or 2 (failed), with a
// pause between reads, for at most StillWait. The first request is always
// withdrawn afterwards; the second only when the driver did not take it.
bool RequestStill(bool first)
{
    WriteCameraValue("SnapShot", 0);
    WriteCameraValue("SnapShoot", 1);
    const DWORD start = win32::GetTickCount();
    int result = ReadCameraValue("SnapShot");
    while (result != 1 && result != 2 && win32::GetTickCount() - start <= StillWait) {
        win32::Sleep(StillPollPause);
        result = ReadCameraValue("SnapShot");
    }
    if (result == 1)
        WriteCameraValue("SnapShot", 0);
    if (first || result != 1)
        WriteCameraValue("SnapShoot", 0);
    return result == 1;
}

// The driver's 352 x 288 still from its file; null when the file is
// missing or shorter than its header and pixels.
HGLOBAL ReadRawStill()
{
    char folder[256];
    const UINT length = win32::GetWindowsDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder)
        return nullptr;
    const std::string path = std::string(folder) + "\\" + rvcamvd::StillFolder + "\\" + rvcamvd::StillName;
    HANDLE file = win32::CreateFileA(path.c_str(), win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                                     win32::OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    HGLOBAL dib = CreatePackedDib(RawWidth, RawHeight, 24, 0, 0);
    bool read = false;
    if (dib != nullptr && win32::SetFilePointer(file, RawHeader, nullptr, win32::FILE_BEGIN) == RawHeader) {
        void *bits = win32::GlobalLock(dib);
        DWORD got = 0;
        read = win32::ReadFile(file, GetDibBits(bits), RawPixels, &got, nullptr) && got == RawPixels;
        win32::GlobalUnlock(dib);
    }
    win32::CloseHandle(file);
    if (read)
        return dib;
    if (dib != nullptr)
        win32::GlobalFree(dib);
    return nullptr;
}

} // namespace

uint32_t CaptureStill(const HwxParam::Capture &request)
{
    if (ReadCameraValue(rvcamvd::DriverStatusName) != rvcamvd::StatusStreaming || request.Buffer == nullptr ||
        request.FormatIndex >= ImageFormatCount)
        return HwxFailed;
    const HwxImageFormat &format = ImageFormats[request.FormatIndex];
    if (request.BufferSize < format.Bytes)
        return HwxBufferTooSmall;
    if (!RequestStill(true) || !RequestStill(false))
        return HwxFailed;
    HGLOBAL picture = ReadRawStill();
    if (picture == nullptr)
        return HwxFailed;
    if (format.Width != RawWidth || format.Height != RawHeight) {
        HGLOBAL resized = ResizeDib(picture, static_cast<WORD>(format.Width), static_cast<WORD>(format.Height));
        win32::GlobalFree(picture);
        if (resized == nullptr)
            return HwxFailed;
        picture = resized;
    }
    void *bits = win32::GlobalLock(picture);
    std::memcpy(request.Buffer, GetDibBits(bits), format.Bytes);
    win32::GlobalUnlock(picture);
    win32::GlobalFree(picture);
    return HwxSuccess;
}

} // namespace hwx
