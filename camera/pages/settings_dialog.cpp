#include "settings_dialog.h"

#include "dialogs/dialog_view.h"
#include "page_text.h"
#include "templates.h"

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
    sheet_.AddPage(deviceSettings_, deviceSettings_.Template().caption);
    sheet_.AddPage(antiFlicker_, antiFlicker_.Template().caption);
    EmbedSheet(sheet_, IDC_SHEET_FRAME);
    sheet_.Activate(0);
    sheet_.SetTitle(0, PageText(localizationPath_, 0));
    sheet_.SetTitle(1, PageText(localizationPath_, 2));
    return true;
}

int OpenSettings(Bridge &bridge, const SettingsRequest &request)
{
    const QByteArray description = request.deviceDescription.left(DescriptionMax);
    const QByteArray key = request.hardwareKey.left(DescriptionMax);
    const QString localizationPath = DialogLocalizationPath(request.systemFolder, request.localizationFileName);
    BridgeHandle handle = bridge.Init();
    if (!handle)
        return 0;
    HandleScope scope{bridge, handle};
    if (bridge.UseCamera2(handle, description.constData(), key.constData(), 0) != 0)
        return 0;
    SettingsDialog dialog(bridge, handle, localizationPath);
    dialogs::DialogView view(QStringLiteral("CameraSettings"), dialog);
    dialogs::RunModal(view);
    return 1;
}

} // namespace pages
