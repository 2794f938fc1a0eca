#pragma once

#include <QString>

#include "platform/forms/msgbox.h"

namespace dialogs {

// The buttons and icons of a message box, added together, and the answers:
// the platform's names for the forms layer's codes, which the box passes on.
inline constexpr int MB_OK = forms::VbOKOnly;
inline constexpr int MB_OKCANCEL = forms::VbOKCancel;
inline constexpr int MB_YESNOCANCEL = forms::VbYesNoCancel;
inline constexpr int MB_YESNO = forms::VbYesNo;
inline constexpr int MB_ICONERROR = forms::VbCritical;
inline constexpr int MB_ICONQUESTION = forms::VbQuestion;
inline constexpr int MB_ICONWARNING = forms::VbExclamation;
inline constexpr int MB_ICONINFORMATION = forms::VbInformation;
inline constexpr int IDOK = forms::VbOK;
inline constexpr int IDCANCEL = forms::VbCancel;
inline constexpr int IDYES = forms::VbYes;
inline constexpr int IDNO = forms::VbNo;

// Shows a message box through the forms layer's seam (tests script it) and
// returns the answer. Flags outside the buttons and icons above are
// ignored.
int MessageBox(const QString &text, const QString &caption, int flags);

} // namespace dialogs
