/*
 * Looks for a display in the environment alone: one non-empty variable of the three is enough.
 */
#include "platform/forms/display.h"

#include <QtGlobal>

namespace forms {

bool HasDisplay()
{
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    return false;
}

} // namespace forms
