#pragma once

#include <QString>

namespace core {
class RuntimeError;
}

namespace forms {

// Buttons and icon of a message box, added together (vbYesNo + vbQuestion).
inline constexpr int vbOKOnly = 0;
inline constexpr int vbOKCancel = 1;
inline constexpr int vbYesNoCancel = 3;
inline constexpr int vbYesNo = 4;
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;

// The answer a message box returns.
inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

// The caption of every box the desk shows unless it names another.
inline const QString ProductTitle = QStringLiteral("Calvane - Professional Ver 5.0");

// Shows a modal message box and returns the button chosen (vbOK, vbYes, ...).
// Goes through the message box seam: tests answer it with a script.
int MsgBox(const QString &prompt, int buttonsAndIcon = vbOKOnly, const QString &title = ProductTitle);

// The common error box: "Error No. : <number>\nDescription : <text>",
// critical icon, OK button, the product title.
void ShowError(long number, const QString &description);
void ShowError(const core::RuntimeError &error);

} // namespace forms
