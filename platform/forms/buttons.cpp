#include "forms/buttons.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace forms {

CommandButton::CommandButton(ControlParent parent, const QString &name, const QString &caption)
    : Control(parent, name, new QPushButton(caption, parent.widget), Focus::Takes)
{
    // Enter and Esc are the window's (Window::DeliverKey), not Qt's auto-default.
    qt<QPushButton>()->setAutoDefault(false);
    QObject::connect(qt<QPushButton>(), &QPushButton::clicked, widget(), [this] { Fire(Click); });
}

QString CommandButton::Caption() const { return qt<QPushButton>()->text(); }

void CommandButton::SetCaption(const QString &caption) { qt<QPushButton>()->setText(caption); }

CheckBox::CheckBox(ControlParent parent, const QString &name, const QString &caption)
    : Control(parent, name, new QCheckBox(caption, parent.widget), Focus::Takes)
{
    QObject::connect(qt<QCheckBox>(), &QCheckBox::toggled, widget(), [this] { Fire(Click); });
}

QString CheckBox::Caption() const { return qt<QCheckBox>()->text(); }

void CheckBox::SetCaption(const QString &caption) { qt<QCheckBox>()->setText(caption); }

int CheckBox::Value() const { return qt<QCheckBox>()->isChecked() ? 1 : 0; }

void CheckBox::SetValue(int value) { qt<QCheckBox>()->setChecked(value != 0); }

OptionButton::OptionButton(ControlParent parent, const QString &name, const QString &caption)
    : Control(parent, name, new QRadioButton(caption, parent.widget), Focus::Takes)
{
    QObject::connect(qt<QRadioButton>(), &QRadioButton::toggled, widget(), [this](bool on) {
        if (on)
            Fire(Click);
    });
}

QString OptionButton::Caption() const { return qt<QRadioButton>()->text(); }

void OptionButton::SetCaption(const QString &caption) { qt<QRadioButton>()->setText(caption); }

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
