/*
 * Wraps Qt's push button, check box and radio button as form controls. Each constructor connects a
 * Qt signal to Fire(Click), and the choice of signal decides whether changes made by code fire
 * too. Captions go through the wrapping button, which returns them as set even when they are shown
 * over several lines.
 */
#include "platform/forms/buttons.h"

#include "platform/forms/caption_wrap.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace forms {
namespace {

using PushButton = WrappingButton<QPushButton>;
using CheckButton = WrappingButton<QCheckBox>;
using RadioButton = WrappingButton<QRadioButton>;

} // namespace

CommandButton::CommandButton(ControlParent parent, const QString &name, const QString &caption)
    : Control(parent, name, new PushButton(caption, parent.widget), Focus::Takes)
{
    // Enter and Esc are the window's (Window::DeliverKey), not Qt's auto-default.
    Qt<QPushButton>()->setAutoDefault(false);
    QObject::connect(Qt<QPushButton>(), &QPushButton::clicked, widget(), [this] { Fire(Click); });
}

QString CommandButton::Caption() const { return Qt<PushButton>()->caption(); }

void CommandButton::SetCaption(const QString &caption) { Qt<PushButton>()->SetCaption(caption); }

CheckBox::CheckBox(ControlParent parent, const QString &name, const QString &caption)
    : Control(parent, name, new CheckButton(caption, parent.widget), Focus::Takes)
{
    // Unlike clicked, toggled also comes from SetValue, but only when the state really changes.
    QObject::connect(Qt<QCheckBox>(), &QCheckBox::toggled, widget(), [this] { Fire(Click); });
}

QString CheckBox::Caption() const { return Qt<CheckButton>()->caption(); }

void CheckBox::SetCaption(const QString &caption) { Qt<CheckButton>()->SetCaption(caption); }

int CheckBox::Value() const { return Qt<QCheckBox>()->isChecked() ? 1 : 0; }

// Any value but 0 checks the box: after SetValue(5), Value() is 1.
void CheckBox::SetValue(int value) { Qt<QCheckBox>()->setChecked(value != 0); }

OptionButton::OptionButton(ControlParent parent, const QString &name, const QString &caption)
    : Control(parent, name, new RadioButton(caption, parent.widget), Focus::Takes)
{
    // Choosing another option toggles two buttons, one off and one on; only the one switched on
    // fires.
    QObject::connect(Qt<QRadioButton>(), &QRadioButton::toggled, widget(), [this](bool on) {
        if (on)
            Fire(Click);
    });
}

QString OptionButton::Caption() const { return Qt<RadioButton>()->caption(); }

void OptionButton::SetCaption(const QString &caption) { Qt<RadioButton>()->SetCaption(caption); }

bool OptionButton::Value() const { return Qt<QRadioButton>()->isChecked(); }

void OptionButton::SetValue(bool value)
{
    auto *radio = Qt<QRadioButton>();
    // An exclusive radio button refuses to be unchecked on its own.
    radio->setAutoExclusive(value);
    // With true, exclusivity is on and Qt clears the other options of the container; with false,
    // it is off and the button can be cleared alone, without a Click.
    radio->setChecked(value);
    // Restored after clearing, or the button would stop excluding its neighbours.
    radio->setAutoExclusive(true);
}

} // namespace forms
