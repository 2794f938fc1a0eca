#pragma once

#include <QString>

namespace core {
class RuntimeError;
}

namespace forms {

// Buttons and icon of a message box, added together (VbYesNo + VbQuestion).
inline constexpr int VbOKOnly = 0;
inline constexpr int VbOKCancel = 1;
inline constexpr int VbYesNoCancel = 3;
inline constexpr int VbYesNo = 4;
inline constexpr int VbCritical = 16;
inline constexpr int VbQuestion = 32;
inline constexpr int VbExclamation = 48;
inline constexpr int VbInformation = 64;

// The answer a message box returns.
inline constexpr int VbOK = 1;
inline constexpr int VbCancel = 2;
inline constexpr int VbYes = 6;
inline constexpr int VbNo = 7;

// The caption of every box the desk shows unless it names another.
inline const QString ProductTitle = QStringLiteral("Calvane - Professional Ver 5.0");

// Shows a modal message box and returns the button chosen (VbOK, VbYes, ...).
// Goes through the message box seam: tests answer it with a script.
int MsgBox(const QString &prompt, int buttonsAndIcon = VbOKOnly, const QString &title = ProductTitle);

// The common error box: "Error No. : <number>\nDescription : <text>",
// critical icon, OK button, the product title.
void ShowError(long number, const QString &description);
void ShowError(const core::RuntimeError &error);

} // namespace forms
