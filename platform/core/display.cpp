#include "platform/core/display.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace core {

bool HasDisplay()
{
    // The platform Qt is told to take ("xcb:option" names xcb) needs its
    // server; one that draws off any screen (offscreen, minimal) needs none.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(u':', 0, 0);
    const bool x = !qEnvironmentVariableIsEmpty("DISPLAY"), wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platform.isEmpty())
        return x || wayland;
    if (platform == QLatin1String("xcb"))
        return x;
    if (platform.startsWith(QLatin1String("wayland")))
        return wayland;
    return true;
}

bool DisplayOrSay(const char *program, const char *windows)
{
    if (HasDisplay())
        return true;
    std::fprintf(stderr, "%s: no display to show its %s on: set DISPLAY (or run it under xvfb-run).\n", program,
                 windows);
    return false;
}

} // namespace core
