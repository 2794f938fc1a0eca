/*
 * Forwards to the forms layer, keeping only flag bits within 0x77.
 */
#include "platform/dialogs/message_box.h"

namespace dialogs {

int MessageBox(const QString &text, const QString &caption, int flags)
{
    return forms::MsgBox(text, flags & 0x77, caption);
}

} // namespace dialogs
