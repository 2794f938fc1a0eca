// Writes a picture of each page of the property server in the property
// frame, on the filter of the camera's driver (the minidriver on the
// simulated camera, in process): rvcam-propserver-screens <folder>.
// Ends non-zero when a caption does not fit its control.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "camera_machine.h"
#include "class_ids.h"
#include "com/apartment.h"
#include "com/class_factory.h"
#include "filters/property_frame_view.h"
#include "forms/tab_strip.h"
#include "forms/testing.h"
#include "simulated_camera.h"

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rvcam-propserver-screens <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    com::CoInitialize(nullptr);
    int result = 0;
    {
        using namespace propserver;
        const com::ServerRegistration classes[] = {{CLSID_CustomCameraProp, RVCAMDX_LIBRARY},
                                                   {CLSID_ProcAmpPage, RVCAMDX_LIBRARY},
                                                   {CLSID_CameraControlPage, RVCAMDX_LIBRARY},
                                                   {CLSID_AntiFlickerPage, RVCAMDX_LIBRARY}};
        const filters::PluginRegistration plugin(CLSID_CustomCameraProp);
        QTemporaryDir disk;
        camera_outside::CameraMachine camera(disk.path().toStdString());
        if (!camera.ready()) {
            std::fprintf(stderr, "%s\n", camera.why().c_str());
            return 1;
        }
        com::Ptr<filters::IBaseFilter> filter = filters::testing::firstCameraFilter();
        filters::PropertyFrame frame(filter.get(), {CLSID_ProcAmpPage, CLSID_CameraControlPage, CLSID_AntiFlickerPage});
        if (com::FAILED(frame.open()))
            return 1;
        filters::PropertyFrameView view(QStringLiteral("Orvanta WebCam Halo Properties"), frame);
        view.Show();
        const char *names[] = {"procamp", "cameracontrol", "antiflicker"};
        for (int tab = 0; tab < view.Tabs()->Tabs(); ++tab) {
            view.Tabs()->SetTab(tab);
            QApplication::processEvents();
            const QString path = QStringLiteral("%1/frame-%2.png").arg(folder, QLatin1String(names[tab]));
            view.grab().save(path);
            std::printf("%s\n", qPrintable(path));
            for (const QString &cut : forms::testing::CaptionsThatDoNotFit(view)) {
                std::printf("  caption cut: %s\n", qPrintable(cut));
                result = 1;
            }
        }
        view.Unload();
    }
    com::CoFreeUnusedLibraries();
    com::CoUninitialize();
    return result;
}
