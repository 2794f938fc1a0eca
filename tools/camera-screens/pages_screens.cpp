// Writes pictures of the camera's settings dialog, one per page, in English
// and with a translated localisation file: rvcam-pages-screens <folder>.

#include "camera/pages/settings_dialog.h"
#include "camera/pages/testing/fake_bridge.h"

#include "platform/dialogs/dialog_view.h"
#include "platform/forms/tab_strip.h"

#include "tools/camera-screens/shots.h"

#include <QApplication>
#include <QFile>

namespace {

// Each call builds its own fake camera, model and view, so nothing set for one localisation
// reaches the next. The prefix keeps the two runs apart in one folder, as in
// settings-anti-flicker.png and settings-translated-anti-flicker.png.
void Shoot(const QString &folder, const QString &prefix, const QString &localizationPath)
{
    pages::testing::FakeBridge camera;
    // Set before the model is built on this camera, so the dialog starts with one entry already in
    // automatic mode.
    camera.procAmp[2].mode = pages::ModeAuto;
    pages::SettingsDialog model(camera, camera.Init(), localizationPath);
    dialogs::DialogView view(QStringLiteral("CameraSettings"), model);
    view.Show();
    // The index is the tab number, so the order here has to follow the order of the dialog's tabs.
    const QStringList names = {QStringLiteral("device-settings"), QStringLiteral("anti-flicker")};
    for (int tab = 0; tab < names.size(); ++tab) {
        view.SheetTabs()->SetTab(tab);
        camera_screens::SaveShot(view, folder + '/' + prefix + names[tab] + QStringLiteral(".png"));
    }
    view.Unload();
}

} // namespace

int main(int argc, char **argv)
{
    if (!camera_screens::OffscreenUnlessNamed("rvcam-pages-screens"))
        return 1;
    QApplication app(argc, argv);
    const QString folder = camera_screens::FolderArgument(argc, argv, "rvcam-pages-screens");
    if (folder.isEmpty())
        return 2;
    Shoot(folder, QStringLiteral("settings-"), QString());

    const QString translated = folder + QStringLiteral("/translated.loc");
    QFile f(translated);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    // The umlauts and the sharp s are single Latin-1 bytes. The literal breaks off after \xdf
    // because a hex escape takes in every hex digit that follows, and the "ab" of "abgleich" would
    // become part of it.
    f.write("[LOCALIZE_STR]\r\nLOC_ID_DeviceSettings=Ger\xe4teeinstellungen\r\nLOC_ID_AntiFlicker=Flimmerschutz\r\n"
            "LOC_ID_SetDefault=Standardwerte\r\nLOC_ID_Brightness=Helligkeit\r\nLOC_ID_Contrast=Kontrast\r\n"
            "LOC_ID_Hue=Farbton\r\nLOC_ID_Saturation=S\xe4ttigung\r\nLOC_ID_Sharpness=Sch\xe4rfe\r\n"
            "LOC_ID_WhiteBalance=Wei\xdf"
            "abgleich\r\nLOC_ID_Exposure=Belichtung\r\nLOC_ID_Value=Wert\r\n"
            "LOC_ID_Auto=Auto\r\nLOC_ID_STR_ANTIFLICKER=Flimmerschutz\r\n");
    // Closing flushes the buffered text to disk before the dialog gets the file by its path.
    f.close();
    Shoot(folder, QStringLiteral("settings-translated-"), translated);
    return 0;
}
