// Prints where the controls of desk windows lie, for the real-display suite's
// driver: a line per control, "window caption control x y width height" with
// tabs between, in pixels from the window's client origin. The desk places
// every control in fixed twips, so the layout of a window made here, off any
// screen, is the layout the user sees.

#include "common/window_catalog.h"
#include "employees/employee_windows.h"
#include "gate/gate_report_windows.h"
#include "gate/gate_windows.h"
#include "registration/registration_windows.h"
#include "reports/report_windows.h"
#include "shell/shell_windows.h"
#include "shell/tarro_menu.h"
#include "visitors/visitor_windows.h"

#include "forms/control.h"
#include "forms/window.h"

#include <QApplication>
#include <QTextStream>
#include <memory>

namespace {

std::unique_ptr<forms::Window> Make(const QString &name)
{
    // The menu is the program's first window, not one of the catalog's.
    if (name == QLatin1String("TarroMenu"))
        return std::make_unique<desk::TarroMenu>();
    return desk::MakeWindow(name);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    desk::RegisterShellWindows();
    desk::RegisterEmployeeWindows();
    desk::RegisterReportWindows();
    desk::RegisterVisitorWindows();
    desk::RegisterGateWindows();
    desk::RegisterGateReportWindows();
    desk::RegisterRegistrationWindows();

    QTextStream out(stdout);
    for (const QString &name : app.arguments().mid(1)) {
        const std::unique_ptr<forms::Window> window = Make(name);
        if (!window) {
            QTextStream(stderr) << "No window " << name << "\n";
            return 1;
        }
        for (const forms::Control *c : window->Controls()) {
            const QPoint at = c->widget()->mapTo(window.get(), QPoint(0, 0));
            out << window->Name() << '\t' << window->Caption() << '\t' << c->Name() << '\t' << at.x() << '\t' << at.y()
                << '\t' << c->widget()->width() << '\t' << c->widget()->height() << '\n';
        }
    }
    return 0;
}
