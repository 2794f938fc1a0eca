#pragma once

// What the visitor record windows share: their boxes, the user id of the
// rights checks and text compared as the database compares it.

#include <QString>

namespace desk::visitors {

// An exclamation box titled with the product caption.
void Warn(const QString &text);
// A Yes/No question; the answer goes to the session's MsgBoxAnswer, which
// the caller tests at once. True for Yes.
bool Confirm(const QString &question);
// The logged-in user's id as the windows read it once at load: trimmed.
QString LoggedInUser();
// Text equal as the database compares it: without regard to letter case.
bool SameText(const QString &a, const QString &b);

} // namespace desk::visitors
