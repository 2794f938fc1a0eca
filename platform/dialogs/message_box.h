#pragma once

#include <QString>

#include "platform/forms/msgbox.h"

namespace dialogs {

// The buttons and icons of a message box, added together, and the answers:
// the platform's names for the forms layer's codes, which the box passes on.
inline constexpr int MB_OK = forms::vbOKOnly;
inline constexpr int MB_OKCANCEL = forms::vbOKCancel;
inline constexpr int MB_YESNOCANCEL = forms::vbYesNoCancel;
inline constexpr int MB_YESNO = forms::vbYesNo;
inline constexpr int MB_ICONERROR = forms::vbCritical;
inline constexpr int MB_ICONQUESTION = forms::vbQuestion;
inline constexpr int MB_ICONWARNING = forms::vbExclamation;
inline constexpr int MB_ICONINFORMATION = forms::vbInformation;
inline constexpr int IDOK = forms::vbOK;
inline constexpr int IDCANCEL = forms::vbCancel;
inline constexpr int IDYES = forms::vbYes;
inline constexpr int IDNO = forms::vbNo;

// Shows a message box through the forms layer's seam (tests script it) and
// returns the answer. Flags outside the buttons and icons above are
// ignored.
int MessageBox(const QString &text, const QString &caption, int flags);

} // namespace dialogs
