#pragma once

// The message boxes the desk's windows ask and warn with, titled with the
// product caption unless a window names its own title.

#include "desk/common/record_mode.h"

#include "platform/forms/msgbox.h"

#include <QString>

namespace forms {
class ComboBox;
class Control;
} // namespace forms

namespace desk {

// An exclamation box with OK.
void Warn(const QString &text, const QString &title = forms::ProductTitle);
// An information box with OK: a result or a step the user is told of.
void Inform(const QString &text, const QString &title = forms::ProductTitle);
// A box with OK and no icon.
void Tell(const QString &text, const QString &title = forms::ProductTitle);
// The warning (an exclamation box unless the icon says otherwise), then the
// focus to the field it is about.
void Refuse(const QString &text, forms::Control &field, int icon = forms::VbExclamation);
// The refusal of a value given in a list box: the warning (an exclamation
// box unless the icon says otherwise), then the box emptied and the focus
// to it, for the value to be given again.
void RefuseClearing(const QString &text, forms::ComboBox &list, int icon = forms::VbExclamation);
// The refusal of an entry a check finds wrong: false, for the check to
// return.
bool RefuseEntry(const QString &text, forms::Control &field);
// A Yes/No question with the question icon. The answer goes to the
// session's MsgBoxAnswer, as the windows keep it; true for Yes.
bool Ask(const QString &question, const QString &title = forms::ProductTitle);
// Save's question by the entry's mode: "Confirm To Save?" for a new record,
// "Confirm To Update?" for an edit, "Confirm To Delete?" for a delete. True
// for Yes; false, asking nothing, for a mode that is no such entry.
bool Confirm(RecordMode mode);

} // namespace desk
