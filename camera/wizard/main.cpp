// RvcamCf, the camera's configuration wizard:
// RvcamCf [/s] [/first] [/d:n]
// It runs on the process's machine (services/process_machine.h), booted
// from the machine folder where the driver installer set the cameras up.

#include <QApplication>
#include <cstdio>
#include <string>

#include "camera/wizard/camera_graph.h"
#include "camera/wizard/run_value.h"
#include "camera/wizard/wizard.h"
#include "camera/wizard/wizard_windows.h"
#include "platform/core/display.h"
#include "platform/filters/video_window.h"
#include "platform/services/process_machine.h"

int main(int argc, char **argv)
{
    // Checked before QApplication is built, because Qt aborts the process when it cannot reach a
    // display.
    if (!core::DisplayOrSay("RvcamCf", "windows"))
        return 1;
    QApplication app(argc, argv);
    std::string commandLine;
    // Rejoins the arguments, without the program's own name, into the single text that Start
    // takes, for example "/s /d:2".
    for (int i = 1; i < argc; ++i)
        commandLine += std::string(i > 1 ? " " : "") + argv[i];

    std::string why;
    if (const services::ProcessMachine *machine = services::ProcessMachine::Get(why)) {
        // A device that did not start is only reported; the wizard still opens, as it does below
        // when there is no machine at all.
        for (const services::BootDevice &device : machine->Devices()) {
            if (!NT_SUCCESS(device.status))
                std::fprintf(stderr, "RvcamCf: %s did not start, status %lu\n", device.instancePath.c_str(),
                             static_cast<unsigned long>(device.status));
        }
    } else {
        std::fprintf(stderr, "RvcamCf: %s\n", why.c_str());
    }
    filters::InstallVideoWindow();
    int code = 0;
    {
        // The inner scope destroys the windows, then the wizard they refer to, before the video
        // factory is cleared and the machine ended.
        wizard::Wizard wizard(
            {wizard::PlatformResourceLoader(), wizard::PlatformGraphFactory(), wizard::ProgramPath(), {}});
        wizard::WizardWindows windows(wizard);
        windows.Ended = [] { QCoreApplication::quit(); };
        code = wizard.Start(commandLine);
        if (!wizard.HasResources())
            std::fprintf(stderr, "RvcamCf: its resource module %s is missing: put %s.so beside the program.\n",
                         wizard::ResourceModule, wizard::ResourceModule);
        // A quit() sent before exec() has no effect, so a wizard that already ended during Start
        // must not enter the event loop: it would never leave it.
        if (code == 0 && !wizard.Ended())
            app.exec();
    }
    filters::SetVideoSurfaceFactory({});
    services::ProcessMachine::End();
    return code;
}
