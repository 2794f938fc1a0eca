#include "platform/dialogs/message_box.h"

#include "platform/forms/msgbox.h"

namespace dialogs {

// The forms layer's codes are the same numbers.
static_assert(MB_YESNO == forms::vbYesNo && MB_ICONWARNING == forms::vbExclamation && IDNO == forms::vbNo);

int MessageBox(const QString &text, const QString &caption, int flags)
{
    return forms::MsgBox(text, flags & 0x77, caption);
}

} // namespace dialogs
