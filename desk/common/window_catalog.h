#pragma once

// The windows of the desk by name. Each subsystem registers its windows at
// start-up; any window opens another only by name through here, so that no
// subsystem includes another's window headers.

#include "platform/core/runtime_error.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace forms {
class Window;
}

namespace desk {

// Type mismatch (13): the window named is not the kind its caller expects.
core::RuntimeError WrongWindowFace();

// The text shown for a menu item whose window this version does not have.
inline const QString NotAvailableMessage = QStringLiteral("This window is not available in this version.");

using WindowFactory = std::function<std::unique_ptr<forms::Window>()>;

// Adds or replaces the window made by factory under name.
void RegisterWindow(const QString &name, WindowFactory factory);

template <class W>
void RegisterWindow(const QString &name)
{
    RegisterWindow(name, [] { return std::make_unique<W>(); });
}

// Forgets every registered window (tests start from an empty catalog).
void ClearWindowCatalog();

// Whether this version has the window.
bool HasWindow(const QString &name);

// Makes the window anew, loads it and shows it modally over owner; returns
// when it closes. A window this version lacks gets NotAvailableMessage.
void OpenModal(const QString &name, QWidget *owner);

// Makes the window anew, not yet loaded, for a caller that sets its
// parameters before the modal show and reads its results after. A window this
// version lacks gets NotAvailableMessage and null.
std::unique_ptr<forms::Window> MakeWindow(const QString &name);

// The window's face for its callers (an interface of window_interfaces.h).
// A registered window that lacks it is a programming error: error 13.
template <class Interface>
Interface &Face(forms::Window &window)
{
    if (auto *face = dynamic_cast<Interface *>(&window))
        return *face;
    throw WrongWindowFace();
}

// Shows the one instance of a modeless window, making it on first use.
void OpenModeless(const QString &name);

// Closes every modeless window (the program is ending).
void CloseModeless();

} // namespace desk
