// RvcamCf, the camera's configuration wizard:
// RvcamCf [/s] [/first] [/d:n]
// It runs on the machine of its folder (program_machine.h), where the
// driver installer set the cameras up.

#include <QApplication>
#include <cstdio>
#include <string>

#include "camera_graph.h"
#include "filters/video_window.h"
#include "program_machine.h"
#include "run_value.h"
#include "wizard.h"
#include "wizard_windows.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += std::string(i > 1 ? " " : "") + argv[i];

    const wizard::ProgramMachine machine(wizard::ProgramMachine::Folder());
    for (const std::string &problem : machine.Problems())
        std::fprintf(stderr, "RvcamCf: %s\n", problem.c_str());
    filters::InstallVideoWindow();
    int code = 0;
    {
        wizard::Wizard wizard(
            {wizard::PlatformResourceLoader(), wizard::PlatformGraphFactory(), wizard::ProgramPath(), {}});
        wizard::WizardWindows windows(wizard);
        windows.Ended = [] { QCoreApplication::quit(); };
        code = wizard.Start(commandLine);
        if (code == 0 && !wizard.Ended())
            app.exec();
    }
    filters::setVideoSurfaceFactory({});
    return code;
}
