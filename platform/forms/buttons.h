#pragma once

#include "platform/forms/control.h"

namespace forms {

// Captions of the buttons below may carry an "&" before the accelerator
// letter; Caption() returns them as set. A caption with a space that is
// wider than the button's text area shows broken over lines at its spaces,
// as the original platform's buttons did; it needs no property.

// A push button. Which button Enter and Esc press is the window's choice
// (Window::SetDefaultButton, SetCancelButton).
class CommandButton : public Control {
public:
    CommandButton(ControlParent parent, const QString &name, const QString &caption = {});

    QString Caption() const;
    void SetCaption(const QString &caption);

    std::function<void()> Click;
};

// A check box; Value is 0 (unchecked) or 1 (checked). Click fires whenever
// the value changes, by the user or by code.
class CheckBox : public Control {
public:
    CheckBox(ControlParent parent, const QString &name, const QString &caption = {});

    QString Caption() const;
    void SetCaption(const QString &caption);
    int Value() const;
    void SetValue(int value);

    std::function<void()> Click;
};

// An option button; the option buttons of one container exclude each other.
// Click fires when it becomes selected, by the user or by code.
class OptionButton : public Control {
public:
    OptionButton(ControlParent parent, const QString &name, const QString &caption = {});

    QString Caption() const;
    void SetCaption(const QString &caption);
    bool Value() const;
    // Setting False clears it without selecting another.
    void SetValue(bool value);

    std::function<void()> Click;
};

} // namespace forms
