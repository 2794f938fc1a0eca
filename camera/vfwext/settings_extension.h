#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "camera/contracts/rvcamif.h"
#include "camera/contracts/vfw_extension.h"
#include "camera/pages/anti_flicker_page.h"
#include "camera/pages/bridge.h"
#include "camera/pages/device_settings_page.h"
#include "platform/dialogs/sheet_pages.h"

// The Video for Windows mapper's settings extension: the camera's Device
// Settings and Anti Flicker pages added to the mapper's sheet, whose own
// settings and camera-control pages it then hides.
//
// The profile beside the library names the camera; it is read when the
// library loads, and a profile that names none leaves the library without
// a context, so the mapper gets no pages. The camera is bound, and the
// pages are made, on the thread that asks for them, which is the thread of
// the sheet that shows them: a bridge handle belongs to the thread that
// made it. Each call makes new pages; all of them, with their handles to
// the camera, are released when the library unloads.
namespace vfwext {

// The mapper's flags: pages added; hide its settings and camera-control
// pages.
constexpr uint32_t PagesAdded = VFW_OEM_ADD_PAGE | VFW_HIDE_SETTINGS_PAGE | VFW_HIDE_CAMERACONTROL_PAGE;
constexpr uint32_t PageFlags = sheets::PSP_USETITLE | sheets::PSP_USEREFPARENT | sheets::PSP_USECALLBACK;
constexpr int DescriptionMax = 127;

struct CameraProfile {
    QByteArray deviceName; // at most DescriptionMax characters
    QByteArray vidPid;
};

// The profile's camera: section USB_CAMERA, keys DEVICE_NAME and VID_PID;
// none when a key is missing or empty, or begins with "NULL".
std::optional<CameraProfile> ReadCameraProfile(const QString &profilePath);

// The module path with its extension replaced (added when it has none).
QString WithExtension(const QString &modulePath, const QString &extension);

class SettingsExtension {
public:
    // None when the profile beside the module names no camera.
    static std::unique_ptr<SettingsExtension> Make(const QString &modulePath);
    ~SettingsExtension();

    const CameraProfile &Profile() const { return profile_; }
    const QString &LocalizationPath() const { return localizationPath_; }

    // The extension entry: PagesAdded, or 0 when the camera cannot be bound
    // on this thread, the pages cannot be made, or a handle cannot be made
    // (a page already handed over stays added).
    uint32_t AddPages(sheets::LPFNADDPROPSHEETPAGE addPage, sheets::LPARAM lParam);

    // Where the bridge comes from; the bridge module by name otherwise.
    struct BridgeSource {
        std::unique_ptr<pages::Bridge> bridge;
        // Binds a handle to the first present image device whose
        // description contains the text: 0 when bound.
        decltype(&DS2WDM_UseCamera) useCamera = nullptr;
    };
    static BridgeSource LoadBridge();

private:
    SettingsExtension(CameraProfile profile, QString localizationPath)
        : profile_(std::move(profile)), localizationPath_(std::move(localizationPath))
    {
    }

    struct Binding {
        pages::BridgeHandle handle;
        std::thread::id thread;
        std::vector<std::unique_ptr<pages::DeviceSettingsPage>> deviceSettings;
        std::vector<std::unique_ptr<pages::AntiFlickerPage>> antiFlicker;
    };
    Binding *BindingOfThisThread();
    bool AddHandle(dialogs::DialogModel &page, unsigned textIndex, sheets::LPFNADDPROPSHEETPAGE addPage,
                   sheets::LPARAM lParam);

    CameraProfile profile_;
    QString localizationPath_;
    // Sheets of two threads may ask at once.
    std::mutex mutex_;
    BridgeSource source_;
    std::vector<Binding> bindings_;
};

} // namespace vfwext
