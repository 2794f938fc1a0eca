// Prints where the controls of desk windows lie, for the real-display suite's
// driver: a line per control, "window caption control x y width height" with
// tabs between, in pixels from the window's client origin. The desk places
// every control in fixed twips, so the layout of a window made here, off any
// screen, is the layout the user sees. A tab page stands for its tab, where
// the user clicks to show it.
//
// With --captions first, it prints instead the captions that do not fit
// their controls, "window control text" a line, measured by the forms
// layer's own rule with the fonts of the display it runs on: run on the
// suite's X display, that is what the user's screen shows.

#include "desk/app/desk_windows.h"
#include "desk/common/window_catalog.h"
#include "desk/shell/tarro_menu.h"

#include "platform/core/display.h"
#include "platform/forms/control.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/testing.h"
#include "platform/forms/window.h"

#include <QApplication>
#include <QTabBar>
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

// Where the control lies in the window: a tab page's tab on its strip's
// bar, which lays its tabs out once shown.
QRect Place(const forms::Window &window, const forms::Control &control)
{
    if (const auto *page = dynamic_cast<const forms::TabPage *>(&control)) {
        const auto *bar = page->Strip().widget()->findChild<const QTabBar *>();
        const QRect tab = bar->tabRect(page->Index());
        return QRect(bar->mapTo(&window, tab.topLeft()), tab.size());
    }
    return QRect(control.widget()->mapTo(&window, QPoint(0, 0)), control.widget()->size());
}

} // namespace

int main(int argc, char **argv)
{
    if (!core::DisplayOrSay("calvane-layout", "windows"))
        return 1;
    QApplication app(argc, argv);
    desk::RegisterDeskWindows();

    QStringList names = app.arguments().mid(1);
    const bool captions = !names.isEmpty() && names.first() == QLatin1String("--captions");
    if (captions)
        names.removeFirst();
    QTextStream out(stdout);
    for (const QString &name : names) {
        const std::unique_ptr<forms::Window> window = Make(name);
        if (!window) {
            QTextStream(stderr) << "No window " << name << "\n";
            return 1;
        }
        if (captions) {
            for (const QString &misfit : forms::testing::CaptionsThatDoNotFit(*window))
                out << window->Name() << '\t' << misfit.section(QLatin1Char(':'), 0, 0) << '\t' << misfit << '\n';
            continue;
        }
        window->show();
        for (const forms::Control *c : window->Controls()) {
            const QRect at = Place(*window, *c);
            out << window->Name() << '\t' << window->Caption() << '\t' << c->Name() << '\t' << at.x() << '\t' << at.y()
                << '\t' << at.width() << '\t' << at.height() << '\n';
        }
    }
    return 0;
}
