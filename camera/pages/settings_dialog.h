#pragma once

#include "camera/pages/anti_flicker_page.h"
#include "camera/pages/bridge.h"
#include "camera/pages/device_settings_page.h"
#include "platform/dialogs/dialog_model.h"
#include "platform/dialogs/property_sheet.h"

#include <QString>

namespace pages {

// The camera's settings dialog: no buttons, a sheet with the Device
// Settings and Anti Flicker pages over its frame. Closing it keeps every
// change; only a sheet's Cancel puts start values back, and this sheet
// has none.
class SettingsDialog : public dialogs::DialogModel {
public:
    SettingsDialog(Bridge &bridge, BridgeHandle handle, const QString &localizationPath);

    DeviceSettingsPage &DeviceSettings() { return deviceSettings_; }
    AntiFlickerPage &AntiFlicker() { return antiFlicker_; }
    dialogs::PropertySheet &Sheet() { return sheet_; }

protected:
    bool OnMessage(const dialogs::Message &message) override;

private:
    QString localizationPath_;
    DeviceSettingsPage deviceSettings_;
    AntiFlickerPage antiFlicker_;
    dialogs::PropertySheet sheet_{false};
};

// What the TWAIN side asks for: the camera's device description (its
// capture device's name, exactly), the hardware key, and the name of the
// localisation file in the system folder (the platform's path, as
// win32/folders.h names it).
struct SettingsRequest {
    QByteArray deviceDescription;
    QByteArray hardwareKey;
    QString localizationFileName;
    QString systemFolder;
};

// Binds a bridge handle to the camera, shows the dialog modally (forms'
// modal seam) and releases everything. 1 once the dialog was shown and
// closed, however it was closed; 0, showing nothing, when no handle could
// be made or bound.
int OpenSettings(Bridge &bridge, const SettingsRequest &request);

// The exported open call's work: the bridge module loaded by name, the
// system folder from the platform, a Qt application made when the host has
// none. 0 also when the bridge cannot be loaded or the host's application
// has no widgets.
int OpenCameraSettings(const char *deviceDescription, const char *vidPid, const char *locFileName);

} // namespace pages
