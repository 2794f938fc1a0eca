#pragma once

// The windows the main menu opens, by the names the menu table gives them.

#include <QString>

class QWidget;

namespace desk {

// The text shown for a menu item whose window this version does not have.
inline const QString NotAvailableMessage = QStringLiteral("This window is not available in this version.");

// Whether this version has the window.
bool HasWindow(const QString &name);

// Makes the window anew, loads it and shows it modally over owner; returns
// when it closes. A window this version lacks gets NotAvailableMessage.
void OpenModal(const QString &name, QWidget *owner);

// Shows the one instance of a modeless window, making it on first use.
void OpenModeless(const QString &name);

// Closes every modeless window (the program is ending).
void CloseModeless();

} // namespace desk
