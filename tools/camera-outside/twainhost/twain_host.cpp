/*
 * Stages a folder on the camera machine's disk and loads the TWAIN control module from it. Loading
 * runs in a fixed order: the machine must be ready, the data source, profile and localisation
 * files are written, the module is copied in and opened, and its exports are bound into a table of
 * calls. Each failure it detects leaves a reason in why_ and ends the sequence. Two helpers stand
 * apart from this: one measures the brightness of a control's preview, the other saves a DIB as a
 * BMP file.
 */
#include "tools/camera-outside/twainhost/twain_host.h"

#include <fstream>

#include <dlfcn.h>

#include "camera/common/dib.h"
#include "camera/contracts/camera_driver.h"
#include "camera/twain/twain_control.h"
#include "platform/core/profile.h"
#include "platform/win32/folders.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/modules.h"
#include "tools/camera-outside/machine/camera_machine.h"
#include "tools/camera-outside/preview/shared_preview.h"

namespace camera_outside {
namespace {

namespace fs = std::filesystem;

using rvcamvd::CameraSettingsKey;
constexpr const char *ModuleFolder = "C:\\TWAIN_32\\RVCAM\\";

void WriteFile(const fs::path &path, const std::string &bytes)
{
    // The stream below does not create folders, so the parents must be there first.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The profile's values by "SECTION/KEY", written as the profile file; an
// empty value leaves its key out.
bool WriteProfile(const fs::path &file, const std::map<std::string, std::string> &values)
{
    std::error_code error;
    // Keys are written one at a time into the file, so an old file is removed first, or keys
    // absent from the new values would live on in it. The error is ignored because a missing file
    // is the usual case.
    fs::remove(file, error);
    for (const auto &[name, value] : values) {
        // "VIDEO_FORMAT/WIDTH" splits into section VIDEO_FORMAT and key WIDTH. A name without a
        // slash would serve whole as both section and key.
        const size_t slash = name.find('/');
        if (!value.empty() && !core::WriteProfileString(
                                  QString::fromStdString(file.string()), QString::fromStdString(name.substr(0, slash)),
                                  QString::fromStdString(name.substr(slash + 1)), QString::fromStdString(value)))
            return false;
    }
    return true;
}

} // namespace

// Defined here so that the header needs no camera_machine.h. The host's constructor and destructor
// must stay in this file, where the type is complete.
struct TwainHost::Parts {
    std::unique_ptr<CameraMachine> camera;
};

TwainHost::TwainHost(HostOptions options) : options_(std::move(options)), parts_(std::make_unique<Parts>())
{
    // top_ is declared before parts_, so the folder is there before the machine is built on it and
    // outlives it.
    if (options_.keepDisk)
        top_.Keep();
    parts_->camera = std::make_unique<CameraMachine>(top_.Path());
}

TwainHost::~TwainHost()
{
    // The module goes first, so that its unloading code still finds the machine running.
    if (library_)
        dlclose(library_);
    parts_->camera.reset();
}

kernel::Machine &TwainHost::machine() { return parts_->camera->machine(); }

fs::path TwainHost::HostPath(const std::string &userPath) const
{
    // A path with no host counterpart comes back empty, not as an error.
    return win32::HostPath(userPath).value_or(fs::path());
}

bool TwainHost::Load()
{
    if (!parts_->camera->Ready()) {
        why_ = parts_->camera->Why();
        return false;
    }
    std::map<std::string, std::string> profile = {{"TWAIN_DS/PRODNAME", "Halo TWAIN"},
                                                  {"USB_CAMERA/VID_PID", rvcamvd::HardwareKey},
                                                  {"USB_CAMERA/DEVICE_NAME", "WebCam Halo"},
                                                  {"VFW_LOC/VFW_LOC_NAME", "kn680vex.LOC"},
                                                  {"VIDEO_FORMAT/WIDTH", "352"},
                                                  {"VIDEO_FORMAT/HEIGHT", "288"},
                                                  {"VIDEO_FORMAT/FOUR_CC", "I420"},
                                                  {"REGISTRY_ENTRY/KEY_NAME_HDR", CameraSettingsKey}};
    // The caller's values win over the defaults. An empty one replaces the default and is then
    // skipped by WriteProfile, so {"VIDEO_FORMAT/FOUR_CC", ""} yields a profile with no FOUR_CC
    // key.
    for (const auto &[key, value] : options_.profile)
        profile[key] = value;
    const fs::path folder = HostPath(ModuleFolder);
    WriteFile(folder / "RVCAM.DS", "data source");
    if (!WriteProfile(folder / "RVCAM.pro", profile)) {
        why_ = "the control's profile cannot be written";
        return false;
    }
    if (!options_.localization.empty())
        WriteFile(folder / "RVCAM.loc", "[LOCALIZE_STR]\n" + options_.localization);
    // The outside libraries lie beside the module's build.
    win32::Modules::AddSearchFolder(options_.module.parent_path());
    // A copy, not a link: the module's own path must lie in the folder.
    std::error_code error;
    const fs::path staged = folder / "RvcamCt.dll";
    // Overwriting lets a folder that already holds a staged module take the new one.
    fs::copy_file(options_.module, staged, fs::copy_options::overwrite_existing, error);
    if (error) {
        why_ = "the control's module cannot be staged: " + error.message();
        return false;
    }
    // RTLD_NOW resolves the module's functions here, so a missing one fails with a message now and
    // not at its first call. RTLD_LOCAL keeps its symbols from satisfying libraries loaded later.
    library_ = dlopen(staged.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        why_ = std::string("the control's module does not load: ") + dlerror();
        return false;
    }
    // A staged copy opened by its path, outside the module loader: its
    // exports by the contract's names and types.
    const bool bound = win32::BindOpened(library_, twain::exports::KNTWNCTL_Create, calls_.Create) &&
                       win32::BindOpened(library_, twain::exports::KNTWNCTL_Destroy, calls_.Destroy) &&
                       win32::BindOpened(library_, twain::exports::KNTWNCTL_UIlessCapture, calls_.UIlessCapture) &&
                       win32::BindOpened(library_, twain::exports::KNTWNCTL_SetCallback, calls_.SetCallback) &&
                       win32::BindOpened(library_, twain::exports::KNTWNCTL_GetHWnd, calls_.GetHWnd) &&
                       win32::BindOpened(library_, twain::exports::KNTWNCTL_Show, calls_.Show) &&
                       win32::BindOpened(library_, twain::exports::KNTWNCTL_GetImgDim, calls_.GetImgDim) &&
                       win32::BindOpened(library_, twain::exports::KNTWNCTL_GetDIB, calls_.GetDIB) &&
                       win32::BindOpened(library_, twain::exports::KNTWNCTL_GetTotalSelectedImg,
                                         calls_.GetTotalSelectedImg) &&
                       win32::BindOpened(library_, twain::exports::KNTWNCTL_TransferProgress, calls_.TransferProgress);
    // Binding stops at the first export not found, and the entries after it stay null from
    // calls_{}. The library stays open until the destructor closes it.
    if (!bound)
        why_ = "the control's module lacks an export";
    return bound;
}

std::map<std::string, std::string> WindowProfile() { return {{"USB_CAMERA/DOWNLOAD_DSC", "1"}}; }

std::optional<double> PreviewLuminance(void *control)
{
    // The handle is read directly as the control's state, so this code and the module must be
    // built with the same TwainControl layout.
    const auto *state = static_cast<const twain::TwainControl *>(control);
    SharedPreview *preview = state ? SharedPreview::FromHandle(state->preview) : nullptr;
    // A null control gives an empty buffer, which ends in nullopt below and keeps the final
    // division from a zero pixel count.
    std::vector<uint8_t> pixels(static_cast<size_t>(state ? state->width * state->height * 3 : 0));
    int width = 0;
    int height = 0;
    if (!preview || pixels.empty() ||
        !preview->Grab(pixels.data(), static_cast<uint32_t>(pixels.size()), &width, &height))
        return std::nullopt;
    // Pixels lie blue, green, red. The weights add up to 1, so the mean stays within 0 to 255; a
    // frame of pure blue, 255, gives about 29.
    double sum = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        sum += 0.114 * pixels[i] + 0.587 * pixels[i + 1] + 0.299 * pixels[i + 2];
    return sum / static_cast<double>(pixels.size() / 3);
}

bool WriteBitmapFile(HGLOBAL dib, const fs::path &path)
{
    const SIZE_T size = win32::GlobalSize(dib);
    // An empty or unknown block has size 0 and is never locked, so the early return has nothing to
    // unlock.
    const void *bits = size ? win32::GlobalLock(dib) : nullptr;
    if (!bits)
        return false;
    const auto *header = static_cast<const BITMAPINFOHEADER *>(bits);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfSize = static_cast<DWORD>(sizeof file + size);
    // With a 40-byte header and no palette, the pixels start at 14 + 40 = 54.
    file.bfOffBits = static_cast<DWORD>(sizeof file + header->biSize + rvcam::common::GetDibPaletteSize(bits));
    std::ofstream out(path, std::ios::binary);
    // The block already holds header, palette and pixels in file order, so it follows the file
    // header unchanged.
    out.write(reinterpret_cast<const char *>(&file), sizeof file);
    out.write(static_cast<const char *>(bits), static_cast<std::streamsize>(size));
    win32::GlobalUnlock(dib);
    // A file that could not be opened also ends here as false, since the stream keeps its fail
    // state through both writes.
    return static_cast<bool>(out);
}

} // namespace camera_outside
