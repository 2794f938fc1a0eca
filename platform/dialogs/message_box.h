#pragma once

#include <QString>

namespace dialogs {

// The buttons and icons of a message box, added together, and the answers.
inline constexpr int MB_OK = 0;
inline constexpr int MB_OKCANCEL = 1;
inline constexpr int MB_YESNOCANCEL = 3;
inline constexpr int MB_YESNO = 4;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a message box through the forms layer's seam (tests script it) and
// returns the answer. Flags outside the buttons and icons above are
// ignored.
int MessageBox(const QString &text, const QString &caption, int flags);

} // namespace dialogs
