// Dalmoor, the data migration program: one window, no command line.

#include "migrate/frm_migrate.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dalmoor"));
    int status = 0;
    {
        migrate::frmMigrate window;
        QObject::connect(&window, &forms::Window::Unloaded, &app, &QApplication::quit);
        window.Show();
        status = app.exec();
    }
    return status;
}
