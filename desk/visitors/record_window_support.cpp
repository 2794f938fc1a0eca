/*
 * Reads the current session anew at every call for the user id, and compares texts without
 * changing either.
 */
#include "desk/visitors/record_window_support.h"

#include "desk/base/session.h"

#include "platform/core/text.h"

namespace desk::visitors {

QString LoggedInUser() { return core::Trim(CurrentSession().CurrentUserId); }

bool SameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace desk::visitors
