// Dalmoor, the data migration program: one window, no command line.

#include "migrate/frm_migrate.h"

#include "platform/core/display.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

namespace {

constexpr char Usage[] = "Usage: dalmoor\n"
                         "Opens the Data Migration window. Its button writes each visitor's company and contact "
                         "number into the visitor's finished visits, live and archived, and each visit's check-in "
                         "user into its check-out user, on the database that zw.udl beside the program names. "
                         "Escape closes the window.\n"
                         "dalmoor takes no arguments; --help prints this text.\n";

} // namespace

int main(int argc, char **argv)
{
    // Handled before any display is needed, so the help text also works without one. The exit
    // codes differ: 0 for help, 2 for wrong arguments, 1 when there is no display.
    if (argc > 1) {
        if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
            std::fputs(Usage, stdout);
            return 0;
        }
        std::fprintf(stderr, "dalmoor: takes no arguments, not \"%s\".\n%s", argv[1], Usage);
        return 2;
    }
    // Checked before QApplication is created, because Qt ends the process itself when it cannot
    // reach a display.
    if (!core::DisplayOrSay("dalmoor", "window"))
        return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dalmoor"));
    int status = 0;
    {
        // The block destroys the window, and with it its connection, while the application object
        // still exists, as Qt requires of widgets.
        migrate::frmMigrate window;
        // Unloading the window, by Escape for instance, is what ends exec.
        QObject::connect(&window, &forms::Window::Unloaded, &app, &QApplication::quit);
        window.Show();
        status = app.exec();
    }
    return status;
}
