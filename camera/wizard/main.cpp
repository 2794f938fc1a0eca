// RvcamCf, the camera's configuration wizard:
// RvcamCf [/s] [/first] [/d:n]

#include <QApplication>
#include <string>

#include "camera_graph.h"
#include "run_value.h"
#include "wizard.h"
#include "wizard_windows.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += std::string(i > 1 ? " " : "") + argv[i];

    wizard::Wizard wizard(
        {wizard::PlatformResourceLoader(), wizard::PlatformGraphFactory(), wizard::ProgramPath(), {}});
    wizard::WizardWindows windows(wizard);
    windows.Ended = [] { QCoreApplication::quit(); };
    const int code = wizard.Start(commandLine);
    if (code != 0 || wizard.Ended())
        return code;
    app.exec();
    return 0;
}
