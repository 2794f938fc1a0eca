/*
 * Turns the camera's INI profile into fields of the control. ReadCameraProfile gets its values
 * through ReadProfileValue, which rests on ReadProfileText; one string is reused for value after
 * value, so a value has to be converted or copied before the next read. The first required value
 * that is missing ends the load with false, and the fields read before it stay set. Names of files
 * go through FileBeside or RawFilePath, which leave an empty path for a name they refuse.
 */
#include "camera/twain/profile.h"

#include <climits>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/core/profile.h"
#include "platform/win32/folders.h"

namespace twain {
namespace {

// Read wide enough to tell an over-long value from one that fits.
constexpr int ReadWidth = 4096;

// The size counts the terminator: with MAX_PATH (260), 259 characters fit and 260 do not. On false
// the buffer is left as it was.
bool CopyText(const std::string &value, char *out, size_t size)
{
    if (value.size() >= size)
        return false;
    std::memcpy(out, value.c_str(), value.size() + 1);
    return true;
}

// The default stands in only for what ReadProfileValue rejects. A value that is present but holds
// no digits gives ProfileNumber's 0 instead.
int Number(const char *path, const char *section, const char *key, int missing)
{
    std::string value;
    return ReadProfileValue(path, section, key, MAX_PATH, value) ? ProfileNumber(value) : missing;
}

// A file named beside the module: empty when the name is not a plain one or
// the path would not fit.
void FileBeside(const std::string &folder, const std::string &name, char *out)
{
    out[0] = '\0';
    if (IsPlainFileName(name))
        CopyText(folder + name, out, MAX_PATH);
}

void RawFilePath(TwainControl &control, const std::string &folder, const std::string &value)
{
    // Emptied first, so that the early return below leaves no path from before.
    control.rawFile[0] = '\0';
    if (value.size() >= 3 && value[1] == ':' && value[2] == '\\') {
        // A full path names the driver's still; only its name counts, in the
        // folder the driver writes its still to under this machine's
        // Windows folder (its \SystemRoot), wherever the profile was made.
        const std::string name = value.substr(value.find_last_of('\\') + 1);
        char windows[MAX_PATH];
        const UINT length = win32::GetWindowsDirectoryA(windows, MAX_PATH);
        // When the buffer is too small, GetWindowsDirectoryA returns the length it needs, so a
        // result of MAX_PATH or more means the buffer holds no usable folder.
        if (length == 0 || length >= MAX_PATH || !IsPlainFileName(name))
            return;
        CopyText(std::string(windows) + "\\" + rvcamvd::StillFolder + "\\" + name, control.rawFile, MAX_PATH);
        return;
    }
    FileBeside(folder, value, control.rawFile);
}

} // namespace

std::string ReadProfileText(const char *path, const char *section, const char *key, const char *def, int width)
{
    // A default loses its trailing blanks, as the profile reader's does.
    std::string fallback = def;
    while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t'))
        fallback.pop_back();
    const auto host = win32::HostPath(path);
    if (!host)
        return fallback;
    const QByteArray text = core::ToAnsi(
        core::ReadProfileString(QString::fromStdString(host->string()), section, key, core::FromAnsi(def), ReadWidth));
    // The length is compared after the conversion, in ANSI bytes, because that is what the
    // callers' char buffers hold. The width includes the terminator, so a text of exactly that
    // length is refused too.
    return text.size() >= width ? fallback : text.toStdString();
}

bool ReadProfileValue(const char *path, const char *section, const char *key, int width, std::string &value)
{
    // A missing file, section or key comes back as this default and is caught by the prefix test
    // below. The output string is assigned only on success.
    std::string text = ReadProfileText(path, section, key, "NULL", ReadWidth);
    if (text.empty() || text.starts_with("NULL") || static_cast<int>(text.size()) >= width)
        return false;
    value = std::move(text);
    return true;
}

bool ReadCameraProfile(TwainControl &control, const std::string &folder)
{
    const char *pro = control.profilePath;
    std::string value;
    const auto required = [&](const char *section, const char *key, char *out) {
        return ReadProfileValue(pro, section, key, TextSize, value) && CopyText(value, out, TextSize);
    };
    // The checks run left to right and stop at the first failure, so later fields are not touched
    // then.
    if (!required("TWAIN_DS", "PRODNAME", control.productName) || !required("USB_CAMERA", "VID_PID", control.vidPid) ||
        !required("USB_CAMERA", "DEVICE_NAME", control.deviceName) ||
        !required("VFW_LOC", "VFW_LOC_NAME", control.locName))
        return false;
    control.download = Number(pro, "USB_CAMERA", "DOWNLOAD_DSC", 0);
    control.clipWidth = Number(pro, "USB_CAMERA", "VIDEO_CLIP_WIDTH", 1);
    control.clipHeight = Number(pro, "USB_CAMERA", "VIDEO_CLIP_HEIGHT", 1);
    control.burstWidth = Number(pro, "USB_CAMERA", "BURST_WIDTH", 1);
    control.burstHeight = Number(pro, "USB_CAMERA", "BURST_HEIGHT", 1);
    if (!ReadProfileValue(pro, "VIDEO_FORMAT", "WIDTH", MAX_PATH, value))
        return false;
    control.width = static_cast<uint32_t>(ProfileNumber(value));
    if (!ReadProfileValue(pro, "VIDEO_FORMAT", "HEIGHT", MAX_PATH, value))
        return false;
    control.height = static_cast<uint32_t>(ProfileNumber(value));
    control.fourCc = ReadProfileValue(pro, "VIDEO_FORMAT", "FOUR_CC", MAX_PATH, value) ? FourCcValue(value) : 0;
    control.cameraButton = Number(pro, "SNAPSHOT_BTN", "CAM_SNAP_BTN", 0);
    control.snapWidth = Number(pro, "SNAPSHOT_BTN", "SNAP_WIDTH", 640);
    control.snapHeight = Number(pro, "SNAPSHOT_BTN", "SNAP_HEIGHT", 480);
    // FILE_NAME is looked at only when MODE is present.
    if (ReadProfileValue(pro, "RAW_DATA", "MODE", MAX_PATH, value)) {
        control.rawMode = ProfileNumber(value);
        if (ReadProfileValue(pro, "RAW_DATA", "FILE_NAME", MAX_PATH, value))
            RawFilePath(control, folder, value);
    }
    if (!required("REGISTRY_ENTRY", "KEY_NAME_HDR", control.keyName))
        return false;
    if (ReadProfileValue(pro, "COMPANY_LOGO", "LOGO_BMP_FILE", MAX_PATH, value))
        FileBeside(folder, value, control.logoBitmap);
    if (ReadProfileValue(pro, "COMPANY_LOGO", "LOGO_MASK_FILE", MAX_PATH, value))
        FileBeside(folder, value, control.logoMask);
    // Two strings, because both coordinates must be in hand before either is stored.
    std::string x;
    std::string y;
    if (ReadProfileValue(pro, "COMPANY_LOGO", "LOGO_PT_X", MAX_PATH, x) &&
        ReadProfileValue(pro, "COMPANY_LOGO", "LOGO_PT_Y", MAX_PATH, y)) {
        control.logoX = ProfileNumber(x);
        control.logoY = ProfileNumber(y);
    } else {
        // Without both coordinates the bitmap is dropped, so after this point a non-empty
        // logoBitmap has a position taken from the profile.
        control.logoBitmap[0] = '\0';
    }
    return true;
}

} // namespace twain
