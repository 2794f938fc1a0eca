#pragma once

class QWidget;

namespace forms {

class Window;

// Loads the window when it is not loaded, shows it modal to the whole
// program and returns when it is unloaded. It opens transient for its owner
// and centred over it (forms/modal_owner.h): the owner given, else the
// window that has the activation or is being given it; the screen's centre
// when there is neither. A window whose load unloads it is not shown.
void ShowModal(Window &window, QWidget *owner = nullptr);

// Loads the window when needed and shows it; returns at once.
void ShowModeless(Window &window);

} // namespace forms
