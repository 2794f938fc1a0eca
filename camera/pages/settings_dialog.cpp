/*
 * Opens the camera's settings dialog over a bridge handle. OpenCameraSettings supplies the
 * application, the bridge and the system folder, then hands over to OpenSettings, which binds the
 * handle, runs the dialog and releases the handle. SettingsDialog fills its sheet when the
 * InitDialog message arrives. Both pages work through the same bridge handle, so it has to stay
 * bound for as long as the dialog lives.
 */
#include "camera/pages/settings_dialog.h"

#include "camera/pages/page_text.h"
#include "camera/pages/templates.h"
#include "platform/dialogs/dialog_view.h"

#include "platform/core/codepage.h"
#include "platform/win32/folders.h"

#include <QApplication>
#include <memory>

namespace pages {
namespace {

constexpr int DescriptionMax = 127;

// Releases the bridge handle however the call ends.
struct HandleScope {
    Bridge &bridge;
    BridgeHandle handle;
    ~HandleScope() { bridge.Reset(handle); }
};

} // namespace

SettingsDialog::SettingsDialog(Bridge &bridge, BridgeHandle handle, const QString &localizationPath)
    : DialogModel(SettingsDialogTemplate()),
      localizationPath_(localizationPath),
      deviceSettings_(bridge, handle, localizationPath),
      antiFlicker_(bridge, handle, localizationPath)
{
}

bool SettingsDialog::OnMessage(const dialogs::Message &m)
{
    if (m.kind != dialogs::MessageKind::InitDialog)
        return false;
    // The order of adding fixes the page numbers, which the SetTitle calls below rely on: 0 is
    // Device Settings, 1 is Anti Flicker.
    sheet_.AddPage(deviceSettings_, deviceSettings_.Template().caption);
    sheet_.AddPage(antiFlicker_, antiFlicker_.Template().caption);
    // A child of the dialog that Tab reaches, and moves on into.
    sheet_.SetWindowLong(dialogs::GWL_STYLE, int32_t(dialogs::WS_CHILD | dialogs::WS_VISIBLE));
    sheet_.SetWindowLong(dialogs::GWL_EXSTYLE, 0);
    sheet_.SetWindowLong(dialogs::GWL_EXSTYLE,
                         sheet_.GetWindowLong(dialogs::GWL_EXSTYLE) | int32_t(dialogs::WS_EX_CONTROLPARENT));
    sheet_.SetWindowLong(dialogs::GWL_STYLE, sheet_.GetWindowLong(dialogs::GWL_STYLE) | int32_t(dialogs::WS_TABSTOP));
    EmbedSheet(sheet_, IDC_SHEET_FRAME);
    sheet_.Activate(0);
    // The pages were added under their templates' English captions; the titles from the
    // localisation file replace them here.
    sheet_.SetTitle(0, PageText(localizationPath_, 0));
    sheet_.SetTitle(1, PageText(localizationPath_, 2));
    return true;
}

int OpenSettings(Bridge &bridge, const SettingsRequest &request)
{
    const QByteArray description = request.deviceDescription.left(DescriptionMax);
    const QByteArray key = request.hardwareKey.left(DescriptionMax);
    // The file as the host names it; none (the defaults) for an unsafe name.
    const QString name = DialogLocalizationPath(request.systemFolder, request.localizationFileName);
    // The name is still a platform path such as "C:\WINDOWS\SYSTEM32\rvcam.loc" and has to be
    // mapped to a host file. Without a mapping the path stays empty and the captions are English.
    const auto host = name.isEmpty() ? std::nullopt : win32::HostPath(core::ToAnsi(name).toStdString());
    const QString localizationPath = host ? QString::fromStdString(host->string()) : QString();
    BridgeHandle handle = bridge.Init();
    if (!handle)
        return 0;
    // Declared before the dialog, so it is destroyed after it: the pages never outlive their
    // handle. It also resets the handle when binding fails below.
    HandleScope scope{bridge, handle};
    if (bridge.UseCamera2(handle, description.constData(), key.constData(), 0) != 0)
        return 0;
    SettingsDialog dialog(bridge, handle, localizationPath);
    dialogs::DialogView view(QStringLiteral("CameraSettings"), dialog);
    dialogs::RunModal(view);
    return 1;
}

int OpenCameraSettings(const char *deviceDescription, const char *vidPid, const char *locFileName)
{
    if (!deviceDescription || !vidPid || !locFileName)
        return 0;
    // Declared before the bridge, so an application made here is destroyed last.
    std::unique_ptr<QApplication> own;
    if (!QCoreApplication::instance()) {
        // QApplication keeps references to argc and argv, so they must live as long as it does;
        // static storage ensures that.
        static int argc = 1;
        static char name[] = "RvcamDp";
        static char *argv[] = {name, nullptr};
        own = std::make_unique<QApplication>(argc, argv);
    } else if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 0;
    std::unique_ptr<Bridge> bridge = LoadBridge(BridgeModuleName);
    if (!bridge)
        return 0;
    char folder[MAX_PATH];
    const UINT length = win32::GetSystemDirectoryA(folder, MAX_PATH);
    // A length of 0 means failure, and one of MAX_PATH or more means the buffer was too small. In
    // both cases the folder is left empty, which leads to the English captions.
    const QString systemFolder = length > 0 && length < MAX_PATH ? core::FromAnsi(QByteArray(folder)) : QString();
    return OpenSettings(*bridge, {deviceDescription, vidPid, core::FromAnsi(QByteArray(locFileName)), systemFolder});
}

} // namespace pages
