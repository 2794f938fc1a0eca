#pragma once

class QWidget;

namespace forms {

// The program's windows keep the order they were last activated in, so
// that a window or box that closes while it has the activation gives it
// to the window under it. A window manager does that itself; without one
// (a kiosk display) the X focus falls to the screen's root, and the keys of
// a user who goes on typing reach no window.
//
// The window that has the activation, or the one the program last gave it
// to while the window system has yet to say so (right after a box closed);
// nullptr when there is none.
QWidget *ActiveWindow();

// Activates the top-level window and notes it as the one the activation
// goes to.
void Activate(QWidget *window);

} // namespace forms
