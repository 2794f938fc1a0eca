#pragma once

// A TWAIN host over a staged folder: the camera's machine in process on a
// disk of its own (the real minidriver on the simulated camera), the
// control's module copied into C:\TWAIN_32\RVCAM beside its data source,
// profile and localisation files, and the module loaded from there, as a
// data source links it. The module loads the real bridge and the outside
// libraries' stand-ins by name from beside its build.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "camera/contracts/twain_control.h"
#include "tools/camera-outside/machine/fresh_folder.h"

namespace kernel {
class Machine;
}

namespace camera_outside {

struct HostOptions {
    // The control's module file to stage.
    std::filesystem::path module;
    // Profile values by "SECTION/KEY" over the camera's defaults; an empty
    // value leaves the key out.
    std::map<std::string, std::string> profile;
    std::string localization;
    // The disk stays after the host ends, for a look at what it wrote.
    bool keepDisk = false;
};

// The profile of the host's window: the camera's memory, so that the window
// has Download and Save All, as the camera's own profile has them.
std::map<std::string, std::string> WindowProfile();

struct ControlCalls {
    decltype(&KNTWNCTL_Create) Create;
    decltype(&KNTWNCTL_Destroy) Destroy;
    decltype(&KNTWNCTL_UIlessCapture) UIlessCapture;
    decltype(&KNTWNCTL_SetCallback) SetCallback;
    decltype(&KNTWNCTL_GetHWnd) GetHWnd;
    decltype(&KNTWNCTL_Show) Show;
    decltype(&KNTWNCTL_GetImgDim) GetImgDim;
    decltype(&KNTWNCTL_GetDIB) GetDIB;
    decltype(&KNTWNCTL_GetTotalSelectedImg) GetTotalSelectedImg;
    decltype(&KNTWNCTL_TransferProgress) TransferProgress;
};

class TwainHost {
public:
    explicit TwainHost(HostOptions options);
    ~TwainHost();
    TwainHost(const TwainHost &) = delete;
    TwainHost &operator=(const TwainHost &) = delete;

    // Stages the folder and loads the module: false, with why() set, when
    // the camera did not start or the module cannot be staged or loaded.
    bool Load();
    const std::string &Why() const { return why_; }
    const ControlCalls &Calls() const { return calls_; }
    kernel::Machine &machine();
    std::filesystem::path HostPath(const std::string &userPath) const;
    // The folder the host made for the machine's disk.
    const std::filesystem::path &Top() const { return top_.Path(); }

private:
    struct Parts;
    HostOptions options_;
    FreshFolder top_{"rvcam-twain-host"};
    std::unique_ptr<Parts> parts_;
    void *library_ = nullptr;
    ControlCalls calls_{};
    std::string why_;
};

// The mean luminance (0 to 255) of the control's next preview frame; none
// when its preview does not run.
std::optional<double> PreviewLuminance(void *control);

// A packed 24-bit DIB as a BMP file; false when it cannot be written.
bool WriteBitmapFile(HGLOBAL dib, const std::filesystem::path &path);

} // namespace camera_outside
