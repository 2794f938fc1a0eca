/*
 * Finds a template's control by id in list order, so the first match wins.
 */
#include "platform/dialogs/dialog_template.h"

namespace dialogs {

const ControlTemplate *DialogTemplate::Control(int controlId) const
{
    for (const ControlTemplate &c : controls)
        if (c.id == controlId)
            return &c;
    return nullptr;
}

} // namespace dialogs
