// The desk program: one window thread, the start-up window first.

#include "desk/app/desk_windows.h"
#include "desk/shell/frm_show_ic_pic.h"
#include "desk/shell/tarro_menu.h"

#include "idcard/contracts/krd45_settings.h"
#include "platform/core/display.h"
#include "platform/core/program_folder.h"
#include "platform/forms/help.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// The card reader chain takes its settings from the environment; a program
// folder that carries them (the staged demo folder does) supplies what the
// environment does not name.
void UseProgramFolderReaderSettings()
{
    const struct {
        const char *variable;
        const char *file;
    } settings[] = {
        {"QRTAPI_CONFIG", "demo-qrtapi.ini"},
        {krd45::settings::Provisioning, "demo.provisioning"},
    };
    for (const auto &s : settings) {
        const QString path = core::ProgramFile(QLatin1String(s.file));
        if (qEnvironmentVariableIsEmpty(s.variable) && QFileInfo::exists(path))
            qputenv(s.variable, path.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty(krd45::settings::LogFolder))
        qputenv(krd45::settings::LogFolder, core::ProgramFolder().toLocal8Bit());
    // The chip photo is personal data: the client library writes it only
    // into a folder of the user's own, where the ID photo window removes it
    // once shown; with no such folder it writes none.
    if (const QString folder = desk::PrivatePhotoFolder(); !folder.isEmpty())
        qputenv(krd45::settings::PhotoPath, QFile::encodeName(folder + QStringLiteral("/Photo.jpg")));
    else
        qunsetenv(krd45::settings::PhotoPath);
}

} // namespace

int main(int argc, char **argv)
{
    if (!core::DisplayOrSay("calvane", "windows"))
        return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvane"));
    UseProgramFolderReaderSettings();

    forms::SetHelpFile(core::ProgramFile(QStringLiteral("calvanehelp.chm")));

    desk::RegisterDeskWindows();

    // The menu is made after the application object and goes before it.
    desk::TarroMenu menu;
    return menu.Run();
}
