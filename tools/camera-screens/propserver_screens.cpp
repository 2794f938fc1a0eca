// Writes a picture of each page of the property server in the property
// frame, on the filter of the camera's driver (the minidriver on the
// simulated camera, in process): rvcam-propserver-screens <folder>.
// Ends non-zero when a caption does not fit its control.

#include "tools/camera-screens/shots.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "camera/propserver/class_ids.h"
#include "platform/com/apartment.h"
#include "platform/com/class_factory.h"
#include "platform/filters/property_frame_view.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/testing.h"
#include "tools/camera-outside/machine/camera_machine.h"

// Exit code 2 means the folder argument is missing; 1 stands both for a failed set-up and for a
// cut caption, which the printed lines tell apart.
int main(int argc, char **argv)
{
    if (!camera_screens::OffscreenUnlessNamed("rvcam-propserver-screens"))
        return 1;
    QApplication app(argc, argv);
    const QString folder = camera_screens::FolderArgument(argc, argv, "rvcam-propserver-screens");
    if (folder.isEmpty())
        return 2;
    // COM has to be up before the block below creates its first object and stay up until the block
    // has ended: the filter pointer, the frame and the registrations are all released at its
    // closing brace.
    com::CoInitialize(nullptr);
    int result = 0;
    {
        using namespace propserver;
        const com::ServerRegistration classes[] = {{CLSID_CustomCameraProp, RVCAMDX_LIBRARY},
                                                   {CLSID_ProcAmpPage, RVCAMDX_LIBRARY},
                                                   {CLSID_CameraControlPage, RVCAMDX_LIBRARY},
                                                   {CLSID_AntiFlickerPage, RVCAMDX_LIBRARY}};
        const filters::PluginRegistration plugin(CLSID_CustomCameraProp);
        // Declared before the camera machine that works in it, so the folder is removed only after
        // the machine has been destroyed.
        QTemporaryDir disk;
        camera_outside::CameraMachine camera(disk.path().toStdString());
        if (!camera.Ready()) {
            std::fprintf(stderr, "%s\n", camera.Why().c_str());
            return 1;
        }
        com::Ptr<filters::IBaseFilter> filter = filters::testing::FirstCameraFilter();
        filters::PropertyFrame frame(filter.get(), {CLSID_ProcAmpPage, CLSID_CameraControlPage, CLSID_AntiFlickerPage});
        if (com::FAILED(frame.Open()))
            return 1;
        filters::PropertyFrameView view(QStringLiteral("Orvanta WebCam Halo Properties"), frame);
        view.Show();
        // Indexed by tab number, so the names follow the order of the page classes given to the
        // frame, and a page added there needs a name here.
        const char *names[] = {"procamp", "cameracontrol", "antiflicker"};
        for (int tab = 0; tab < view.Tabs()->Tabs(); ++tab) {
            view.Tabs()->SetTab(tab);
            camera_screens::SaveShot(view, QStringLiteral("%1/frame-%2.png").arg(folder, QLatin1String(names[tab])));
            // A cut caption only sets the result and the loop goes on, so one run still writes the
            // remaining pictures and lists the cuts of every page.
            for (const QString &cut : forms::testing::CaptionsThatDoNotFit(view)) {
                std::printf("  caption cut: %s\n", qPrintable(cut));
                result = 1;
            }
        }
        view.Unload();
    }
    // Runs after the block has let go of its objects, so that libraries no longer in use can be
    // unloaded while COM is still initialised.
    com::CoFreeUnusedLibraries();
    com::CoUninitialize();
    return result;
}
