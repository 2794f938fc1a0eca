// Writes pictures of the wizard's wait box and frame with its page and
// preview, on the process's machine with the camera set up by the driver
// installer: rvcam-wizard-screens <folder>.

#include "tools/camera-screens/shots.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "camera/wizard/camera_graph.h"
#include "camera/wizard/testing/test_resources.h"
#include "camera/wizard/wizard_windows.h"
#include "platform/dialogs/dialog_view.h"
#include "platform/filters/video_window.h"
#include "tools/camera-outside/machine/camera_machine.h"

int main(int argc, char **argv)
{
    if (!camera_screens::OffscreenUnlessNamed("rvcam-wizard-screens"))
        return 1;
    QApplication app(argc, argv);
    const QString folder = camera_screens::FolderArgument(argc, argv, "rvcam-wizard-screens");
    if (folder.isEmpty())
        return 2;

    QTemporaryDir disk;
    camera_outside::CameraMachine camera(disk.path().toStdString());
    if (!camera.Ready()) {
        std::fprintf(stderr, "%s\n", camera.Why().c_str());
        return 1;
    }
    // The preview of the camera's filter, as the wizard program shows it.
    filters::InstallVideoWindow();
    wizard::testing::TestLoader loader;
    bool ok = true;
    {
        wizard::Wizard wizard(
            {loader.Loader(), wizard::PlatformGraphFactory(), "C:\\Program Files\\Orvanta\\RvcamCf.exe", {}});
        wizard::WizardWindows windows(wizard);
        if (wizard.Start("/s") != 0 || windows.WaitBox() == nullptr)
            return 1;
        ok = camera_screens::SaveShot(*windows.WaitBox(), folder + QStringLiteral("/wizard-wait-box.png")) && ok;
        wizard.Frame()->Send({dialogs::MessageKind::Timer, wizard::TIMER_WAIT_BOX});
        // The camera starts dark; its exposure brings the preview up over
        // its first frames, on the machine's real-time clock.
        const QDeadlineTimer settled(3000);
        while (!settled.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (windows.Frame() == nullptr)
            return 1;
        ok = camera_screens::SaveShot(*windows.Frame(), folder + QStringLiteral("/wizard-frame.png")) && ok;
    }
    filters::SetVideoSurfaceFactory({});
    return ok ? 0 : 1;
}
