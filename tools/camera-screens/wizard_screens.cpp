// Writes pictures of the wizard's wait box and frame with its page and
// preview: rvcam-wizard-screens <folder>.

#include "tools/camera-screens/shots.h"

#include <QApplication>

#include "camera/wizard/testing/fake_graph.h"
#include "camera/wizard/testing/installed_cameras.h"
#include "camera/wizard/testing/test_resources.h"
#include "camera/wizard/wizard_windows.h"
#include "platform/dialogs/dialog_view.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/filters/testing/test_camera.h"
#include "platform/kernel/machine.h"

int main(int argc, char **argv)
{
    camera_screens::OffscreenUnlessNamed();
    QApplication app(argc, argv);
    const QString folder = camera_screens::FolderArgument(argc, argv, "rvcam-wizard-screens");
    if (folder.isEmpty())
        return 2;

    kernel::Machine machine;
    wizard::testing::InstalledCameras installed(machine);
    installed.install("USB\\VID_F1C7&PID_401A\\1", {"USB\\VID_F1C7&PID_401A"}, "Orvanta WebCam Halo",
                      "Orvanta WebCam Halo", true);
    filters::testing::SimulatedCameras cameras;
    cameras.add(u"Orvanta WebCam Halo", filters::testing::testCameraAnswer());
    wizard::testing::TestLoader loader;
    wizard::testing::FakeGraphs graphs;
    bool ok = true;
    {
        wizard::Wizard wizard({loader.loader(), graphs.factory(), "C:\\Program Files\\Orvanta\\RvcamCf.exe", {}});
        wizard::WizardWindows windows(wizard);
        if (wizard.Start("/s") != 0 || windows.WaitBox() == nullptr)
            return 1;
        ok = camera_screens::SaveShot(*windows.WaitBox(), folder + QStringLiteral("/wizard-wait-box.png")) && ok;
        wizard.Frame()->Send({dialogs::MessageKind::Timer, wizard::TIMER_WAIT_BOX});
        QApplication::processEvents();
        if (windows.Frame() == nullptr)
            return 1;
        ok = camera_screens::SaveShot(*windows.Frame(), folder + QStringLiteral("/wizard-frame.png")) && ok;
    }
    return ok ? 0 : 1;
}
