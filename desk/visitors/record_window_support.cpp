#include "visitors/record_window_support.h"

#include "common/session.h"

#include "core/text.h"
#include "forms/msgbox.h"

namespace desk::visitors {

void Warn(const QString &text) { forms::MsgBox(text, forms::vbExclamation); }

bool Confirm(const QString &question)
{
    CurrentSession().MsgBoxAnswer = short(forms::MsgBox(question, forms::vbYesNo + forms::vbQuestion));
    return CurrentSession().MsgBoxAnswer == forms::vbYes;
}

QString LoggedInUser() { return core::Trim(CurrentSession().CurrentUserId); }

bool SameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace desk::visitors
