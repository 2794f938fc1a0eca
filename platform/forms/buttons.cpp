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
    qt<QPushButton>()->setAutoDefault(false);
    QObject::connect(qt<QPushButton>(), &QPushButton::clicked, widget(), [this] { Fire(Click); });
}

QString CommandButton::Caption() const { return qt<PushButton>()->caption(); }

void CommandButton::SetCaption(const QString &caption) { qt<PushButton>()->SetCaption(caption); }

CheckBox::CheckBox(ControlParent parent, const QString &name, const QString &caption)
    : Control(parent, name, new CheckButton(caption, parent.widget), Focus::Takes)
{
    QObject::connect(qt<QCheckBox>(), &QCheckBox::toggled, widget(), [this] { Fire(Click); });
}

QString CheckBox::Caption() const { return qt<CheckButton>()->caption(); }

void CheckBox::SetCaption(const QString &caption) { qt<CheckButton>()->SetCaption(caption); }

int CheckBox::Value() const { return qt<QCheckBox>()->isChecked() ? 1 : 0; }

void CheckBox::SetValue(int value) { qt<QCheckBox>()->setChecked(value != 0); }

OptionButton::OptionButton(ControlParent parent, const QString &name, const QString &caption)
    : Control(parent, name, new RadioButton(caption, parent.widget), Focus::Takes)
{
    QObject::connect(qt<QRadioButton>(), &QRadioButton::toggled, widget(), [this](bool on) {
        if (on)
            Fire(Click);
    });
}

QString OptionButton::Caption() const { return qt<RadioButton>()->caption(); }

void OptionButton::SetCaption(const QString &caption) { qt<RadioButton>()->SetCaption(caption); }

bool OptionButton::Value() const { return qt<QRadioButton>()->isChecked(); }

void OptionButton::SetValue(bool value)
{
    auto *radio = qt<QRadioButton>();
    // An exclusive radio button refuses to be unchecked on its own.
    radio->setAutoExclusive(value);
    radio->setChecked(value);
    radio->setAutoExclusive(true);
}

} // namespace forms
