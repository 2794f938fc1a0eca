#pragma once

class QWidget;

namespace forms {

class Window;

// The window a modal window stands over: the owner given (its top-level
// window), else the window that has the activation or is being given it
// (forms/activation.h); never the window itself.
// nullptr when there is none.
QWidget *ModalOwner(const Window &window, QWidget *owner);

// Makes the window transient for the owner (the window manager keeps it
// above the owner and treats them as one) and centres it over the owner,
// or over the screen without one, within the screen's free area. Only the
// transient relation: a Qt parent would make the owner delete the window,
// which its creator owns.
void StandOver(Window &window, QWidget *owner);

// Ends the relation once the modal show is over.
void LeaveOwner(Window &window);

} // namespace forms
