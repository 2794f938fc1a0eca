/*
 * Both checks read an enabled Save button as unsaved work, tell the user and return true to stop
 * the caller.
 */
#include "desk/common/pending_entry.h"

#include "desk/common/prompts.h"

#include "platform/forms/buttons.h"

namespace desk {

bool KeepEntryFromSearch(forms::CommandButton &save, const QString &refusal)
{
    if (!save.Enabled())
        return false;
    Refuse(refusal, save);
    return true;
}

bool KeepEntryFromBrowsing(forms::CommandButton &save, forms::OptionButton &off)
{
    if (!save.Enabled())
        return false;
    Warn(QStringLiteral("Please complete your entry!"));
    off.SetValue(true);
    // Last, so that Save ends up with the focus.
    save.SetFocus();
    return true;
}

} // namespace desk
