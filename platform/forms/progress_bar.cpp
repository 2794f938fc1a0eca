/*
 * Wraps a QProgressBar, which itself holds the range and the value. The setters check their
 * argument against the current range first, so a refused call changes nothing. SetMin and SetMax
 * both go through SetRange, which keeps the value inside.
 */
#include "platform/forms/progress_bar.h"

#include "platform/forms/property_check.h"

#include <QProgressBar>
#include <algorithm>

namespace forms {

ProgressBar::ProgressBar(ControlParent parent, const QString &name)
    : Control(parent, name, new QProgressBar(parent.widget), Focus::Never)
{
    auto *bar = Qt<QProgressBar>();
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
}

int ProgressBar::Min() const { return Qt<QProgressBar>()->minimum(); }
int ProgressBar::Max() const { return Qt<QProgressBar>()->maximum(); }
int ProgressBar::Value() const { return Qt<QProgressBar>()->value(); }

// To move the range up past its old end, set Max first: from 0..100, SetMin(200) raises, while
// SetMax(300) followed by SetMin(200) works and turns a value of 50 into 200.
void ProgressBar::SetMin(int min)
{
    if (min >= Max())
        RaiseInvalidPropertyValue();
    SetRange(min, Max());
}

void ProgressBar::SetMax(int max)
{
    if (max <= Min())
        RaiseInvalidPropertyValue();
    SetRange(Min(), max);
}

void ProgressBar::SetRange(int min, int max)
{
    // Qt resets a bar whose value falls outside the new range; the value
    // moves to the nearer end instead.
    auto *bar = Qt<QProgressBar>();
    const int value = std::clamp(bar->value(), min, max);
    bar->setRange(min, max);
    bar->setValue(value);
}

void ProgressBar::SetValue(int value)
{
    if (value < Min() || value > Max())
        RaiseInvalidPropertyValue();
    Qt<QProgressBar>()->setValue(value);
}

} // namespace forms
