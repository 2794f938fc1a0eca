#pragma once

// For the layer's tests: a window holding capture controls, and the device
// setting of a test.

#include "platform/capture/capture_box.h"
#include "platform/capture/video_view.h"
#include "platform/forms/frame.h"
#include "platform/forms/window.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <optional>

namespace capture::testing {

// Sets CALVANE_CAPTURE_DEVICES (or unsets it, for nullopt) while it lives, and
// points the program's folder, where capture.ini is read, at an empty
// temporary folder.
class DeviceSettingScope {
public:
    explicit DeviceSettingScope(std::optional<QByteArray> devices);
    ~DeviceSettingScope();
    DeviceSettingScope(const DeviceSettingScope &) = delete;
    DeviceSettingScope &operator=(const DeviceSettingScope &) = delete;

    // Writes capture.ini into the program's folder; false when it cannot.
    bool WriteSettingsFile(const QByteArray &contents);

private:
    std::optional<QByteArray> previous_;
    QTemporaryDir programFolder_;
};

class CaptureWindow : public forms::Window {
public:
    CaptureWindow() : Window("frmCapture")
    {
        SetClientSize(6000, 4500);
        fraCamera.Move(120, 120, 5000, 4000);
        V_Video.Move(120, 240, 4800, 3600);
    }

    forms::Frame fraCamera{*this, "fraCamera"};
    CaptureBox V_Video{fraCamera, "V_Video"};

    const QImage &Shown() const { return static_cast<VideoView *>(V_Video.widget())->Frame(); }
};

} // namespace capture::testing
