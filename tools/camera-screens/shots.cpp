/*
 * Prepares the platform and the output folder for a screenshot program, then writes widgets as
 * image files and reports each path or failure.
 */
#include "tools/camera-screens/shots.h"

#include "platform/core/display.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>

namespace camera_screens {

bool OffscreenUnlessNamed(const char *program)
{
    // Qt reads this variable while the application object is constructed, so a default set later
    // would have no effect.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return core::DisplayOrSay(program, "windows");
}

QString FolderArgument(int argc, char **argv, const char *program)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", program);
        return {};
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Creates missing parents too and accepts an existing folder.
    QDir().mkpath(folder);
    return folder;
}

bool SaveShot(QWidget &widget, const QString &path)
{
    QApplication::processEvents();
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace camera_screens
