#include "platform/core/display.h"

#include <QtGlobal>

#include <cstdio>

namespace core {

bool HasDisplay()
{
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    return false;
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
