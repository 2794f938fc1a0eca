// The desk program: one window thread, the start-up window first.

#include "tarro_menu.h"

#include "core/program_folder.h"
#include "forms/help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvane"));

    // Set before the menu exists, so help works from its first window on. Without the help file a
    // request does nothing.
    forms::SetHelpHandler([] {
        const QString help = core::ProgramFile(QStringLiteral("calvanehelp.chm"));
        if (QFileInfo::exists(help))
            QDesktopServices::openUrl(QUrl::fromLocalFile(help));
    });

    desk::TarroMenu menu;
    menu.Load();
    // Loading can already end the program; then neither the window nor the event loop starts, and
    // the exit code is 0.
    if (menu.ProgramEnded())
        return 0;
    menu.Show();
    menu.txtUser_ID.SetFocus();
    return app.exec();
}
