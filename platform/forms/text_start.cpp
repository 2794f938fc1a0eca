/*
 * Moves an edit line's caret to 0 unless its control has the focus.
 */
#include "platform/forms/text_start.h"

#include "platform/forms/control.h"

#include <QLineEdit>

namespace forms {

void ShowFromStart(QLineEdit &edit, const Control &box)
{
    if (!box.HasFocus())
        edit.setCursorPosition(0);
}

} // namespace forms
