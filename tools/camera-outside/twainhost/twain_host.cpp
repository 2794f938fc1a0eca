#include "twain_host.h"

#include <cstring>
#include <fstream>

#include <dlfcn.h>

#include "common/dib.h"
#include "devices/device_sets.h"
#include "devices/installation.h"
#include "kernel/interfaces.h"
#include "kernel/machine.h"
#include "kernel/pnp_manager.h"
#include "registry/user_api.h"
#include "scripted_driver.h"
#include "win32/folders.h"
#include "win32/global_memory.h"
#include "win32/modules.h"

namespace camera_outside {
namespace {

namespace fs = std::filesystem;

constexpr const char *cameraKey = "Software\\Orvanta Tech\\Web Cameras\\RV2040B";
constexpr const char *moduleFolder = "C:\\TWAIN_32\\RVCAM\\";
constexpr GUID captureInterface = {0x65E8773D, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
constexpr int stillWidth = 352;
constexpr int stillHeight = 288;

NTSTATUS completeAll(PDEVICE_OBJECT, PIRP irp)
{
    return kernel::testing::ScriptedDriver::complete(irp, STATUS_SUCCESS);
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void setDword(const char *name, int32_t value)
{
    HKEY key = nullptr;
    if (win32::RegCreateKeyExA(win32::HKEY_LOCAL_MACHINE, cameraKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                               nullptr) != 0)
        return;
    win32::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    win32::RegCloseKey(key);
}

// The driver's still: the header, then bottom-up rows of a gradient.
void writeStill()
{
    std::string bytes(1024, '\0');
    for (int y = 0; y < stillHeight; ++y) {
        for (int x = 0; x < stillWidth; ++x) {
            bytes += static_cast<char>(x * 255 / stillWidth);
            bytes += static_cast<char>(y * 255 / stillHeight);
            bytes += static_cast<char>(128);
        }
    }
    char windows[MAX_PATH];
    win32::GetWindowsDirectoryA(windows, MAX_PATH);
    if (const auto host = win32::HostPath(std::string(windows) + "\\system32\\drivers\\SnapRaw.dat"))
        writeFile(*host, bytes);
}

// The bridge stand-in: each registry write lands as the driver would put it;
// an armed still is there at once.
extern "C" {

void *bridgeInit()
{
    static int bridge;
    return &bridge;
}

int32_t bridgeReset(void *) { return 0; }

int32_t bridgeUseCamera2(void *, const char *description, const char *, int32_t)
{
    return description && std::strstr(description, "WebCam") ? 0 : 1;
}

int32_t bridgeSetRegistry(void *, const char *name, int32_t value)
{
    if (!name)
        return -1;
    setDword(name, value);
    if (std::strcmp(name, "SnapShoot") == 0 && value == 1) {
        writeStill();
        setDword("SnapShot", 1);
    }
    return 0;
}

} // extern "C"

std::string profileText(const std::map<std::string, std::string> &values)
{
    std::map<std::string, std::string> sections;
    for (const auto &[name, value] : values) {
        if (value.empty())
            continue;
        const size_t slash = name.find('/');
        sections[name.substr(0, slash)] += name.substr(slash + 1) + "=" + value + "\n";
    }
    std::string text;
    for (const auto &[section, lines] : sections)
        text += "[" + section + "]\n" + lines;
    return text;
}

template <typename F>
bool bind(void *library, const char *name, F &slot)
{
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

} // namespace

struct TwainHost::Parts {
    std::unique_ptr<kernel::Machine> machine;
    std::unique_ptr<kernel::testing::ScriptedDriver> bus;
    std::unique_ptr<win32::FakeModule> bridge;
};

TwainHost::TwainHost(HostOptions options) : options_(std::move(options)), parts_(std::make_unique<Parts>())
{
    std::error_code error;
    fs::remove_all(options_.top, error);
    fs::create_directories(options_.top / "windows" / "system32" / "drivers");
    fs::create_directories(options_.top / "c");
    win32::SetDriveFolder('C', options_.top / "c");
    kernel::MachineOptions machine;
    machine.systemRoot = options_.top / "windows";
    machine.realTimeClock = options_.realTimeClock;
    parts_->machine = std::make_unique<kernel::Machine>(machine);
}

TwainHost::~TwainHost()
{
    if (library_)
        dlclose(library_);
    parts_->bridge.reset();
    parts_->bus.reset();
    parts_->machine.reset();
    win32::SetDriveFolder('C', {});
    std::error_code error;
    if (!options_.keepDisk)
        fs::remove_all(options_.top, error);
}

kernel::Machine &TwainHost::machine() { return *parts_->machine; }

fs::path TwainHost::hostPath(const std::string &userPath) const
{
    return win32::HostPath(userPath).value_or(fs::path());
}

bool TwainHost::load()
{
    const std::string instance = "USB\\VID_F1C7&PID_401A\\1";
    devices::InstallDevice(machine().registry(), {instance,
                                                  win32::GUID_DEVCLASS_IMAGE,
                                                  "Image",
                                                  {"USB\\VID_F1C7&PID_401A"},
                                                  "Orvanta WebCam Halo",
                                                  "Orvanta",
                                                  "",
                                                  {captureInterface}});
    parts_->bus = std::make_unique<kernel::testing::ScriptedDriver>("rvcamhostbus");
    PDEVICE_OBJECT physical = parts_->bus->addPhysicalDevice(completeAll, instance);
    const std::string link = machine().interfaces().registerInterface(physical, instance, captureInterface, u"");
    machine().interfaces().setState(link, true);
    setDword("DriverStatus", options_.driverStatus);
    using win32::Modules;
    parts_->bridge = std::make_unique<win32::FakeModule>(
        "RvcamIf.dll", Modules::Exports{{"DS2WDM_Init", Modules::entry(bridgeInit)},
                                        {"DS2WDM_Reset", Modules::entry(bridgeReset)},
                                        {"DS2WDM_UseCamera2", Modules::entry(bridgeUseCamera2)},
                                        {"DS2WDM_Set_Registry", Modules::entry(bridgeSetRegistry)}});

    std::map<std::string, std::string> profile = {{"TWAIN_DS/PRODNAME", "Halo TWAIN"},
                                                  {"USB_CAMERA/VID_PID", "VID_F1C7&PID_401A"},
                                                  {"USB_CAMERA/DEVICE_NAME", "WebCam Halo"},
                                                  {"VFW_LOC/VFW_LOC_NAME", "kn680vex.LOC"},
                                                  {"VIDEO_FORMAT/WIDTH", "352"},
                                                  {"VIDEO_FORMAT/HEIGHT", "288"},
                                                  {"VIDEO_FORMAT/FOUR_CC", "I420"},
                                                  {"REGISTRY_ENTRY/KEY_NAME_HDR", cameraKey}};
    for (const auto &[key, value] : options_.profile)
        profile[key] = value;
    const fs::path folder = hostPath(moduleFolder);
    writeFile(folder / "RVCAM.DS", "data source");
    writeFile(folder / "RVCAM.pro", profileText(profile));
    if (!options_.localization.empty())
        writeFile(folder / "RVCAM.loc", "[LOCALIZE_STR]\n" + options_.localization);
    // The outside libraries lie beside the module's build.
    win32::Modules::addSearchFolder(options_.module.parent_path());
    // A copy, not a link: the module's own path must lie in the folder.
    std::error_code error;
    const fs::path staged = folder / "RvcamCt.dll";
    fs::copy_file(options_.module, staged, fs::copy_options::overwrite_existing, error);
    if (error)
        return false;
    library_ = dlopen(staged.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_)
        return false;
    return bind(library_, "KNTWNCTL_Create", calls_.Create) && bind(library_, "KNTWNCTL_Destroy", calls_.Destroy) &&
           bind(library_, "KNTWNCTL_UIlessCapture", calls_.UIlessCapture) &&
           bind(library_, "KNTWNCTL_SetCallback", calls_.SetCallback) &&
           bind(library_, "KNTWNCTL_GetHWnd", calls_.GetHWnd) && bind(library_, "KNTWNCTL_Show", calls_.Show) &&
           bind(library_, "KNTWNCTL_GetImgDim", calls_.GetImgDim) && bind(library_, "KNTWNCTL_GetDIB", calls_.GetDIB) &&
           bind(library_, "KNTWNCTL_GetTotalSelectedImg", calls_.GetTotalSelectedImg) &&
           bind(library_, "KNTWNCTL_TransferProgress", calls_.TransferProgress);
}

bool WriteBitmapFile(HGLOBAL dib, const fs::path &path)
{
    const SIZE_T size = win32::GlobalSize(dib);
    const void *bits = size ? win32::GlobalLock(dib) : nullptr;
    if (!bits)
        return false;
    const auto *header = static_cast<const BITMAPINFOHEADER *>(bits);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfSize = static_cast<DWORD>(sizeof file + size);
    file.bfOffBits = static_cast<DWORD>(sizeof file + header->biSize + rvcam::common::GetDibPaletteSize(bits));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(&file), sizeof file);
    out.write(static_cast<const char *>(bits), static_cast<std::streamsize>(size));
    win32::GlobalUnlock(dib);
    return static_cast<bool>(out);
}

} // namespace camera_outside
