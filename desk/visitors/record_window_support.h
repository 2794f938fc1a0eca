#pragma once

// What the visitor record windows share besides the desk's window kit: the
// user id of the rights checks and text compared as the database compares it.

#include <QString>

namespace desk::visitors {

// The logged-in user's id as the windows read it once at load: trimmed.
QString LoggedInUser();
// Text equal as the database compares it: without regard to letter case.
bool SameText(const QString &a, const QString &b);

} // namespace desk::visitors
