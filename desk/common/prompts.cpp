/*
 * Shows the desk's message boxes through the platform's MsgBox. Refusals put the box first and the
 * focus after it, so the user lands on the field once the box is answered.
 */
#include "desk/common/prompts.h"

#include "desk/base/session.h"

#include "platform/forms/control.h"
#include "platform/forms/lists.h"

namespace desk {

void Warn(const QString &text, const QString &title) { forms::MsgBox(text, forms::VbExclamation, title); }

void Inform(const QString &text, const QString &title) { forms::MsgBox(text, forms::VbInformation, title); }

void Tell(const QString &text, const QString &title) { forms::MsgBox(text, forms::VbOKOnly, title); }

void Refuse(const QString &text, forms::Control &field, int icon)
{
    forms::MsgBox(text, icon);
    field.SetFocus();
}

void RefuseClearing(const QString &text, forms::ComboBox &list, int icon)
{
    forms::MsgBox(text, icon);
    list.SetText(QString());
    list.SetFocus();
}

bool RefuseEntry(const QString &text, forms::Control &field)
{
    Refuse(text, field);
    return false;
}

bool Ask(const QString &question, const QString &title)
{
    // The session keeps the raw answer, so a No is stored as well as a Yes, and each question
    // replaces the answer of the one before.
    CurrentSession().MsgBoxAnswer = short(forms::MsgBox(question, forms::VbYesNo + forms::VbQuestion, title));
    return CurrentSession().MsgBoxAnswer == forms::VbYes;
}

bool Confirm(RecordMode mode)
{
    switch (mode) {
    case RecordMode::New: return Ask(QStringLiteral("Confirm To Save?"));
    case RecordMode::Edit: return Ask(QStringLiteral("Confirm To Update?"));
    case RecordMode::Del: return Ask(QStringLiteral("Confirm To Delete?"));
    // RegOut lands here too, although IsEntry counts it as an entry; the caller gets the same
    // false as for a No.
    default: return false;
    }
}

} // namespace desk
