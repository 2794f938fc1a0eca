#pragma once

// The rights that the Edit and Delete buttons of the desk's record windows
// check first. Read afresh at every call, so a change applies at once.

#include "desk/common/record_mode.h"

#include <QString>

namespace desk {

// Whether the account may use Edit buttons. False for an unknown id; after a
// run-time error the common error box, then False.
bool CanModify(const QString &userId);
// The same for the Delete buttons.
bool CanDelete(const QString &userId);
// Whether the account may start an entry of this mode: Edit needs CanModify
// and Delete CanDelete, each refused with "User is not allowed to perform
// Edit task." (or "Delete task."); any other mode needs no right.
bool MayStartEntry(RecordMode mode, const QString &userId);

} // namespace desk
