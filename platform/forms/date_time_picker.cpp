#include "platform/forms/date_time_picker.h"

#include "platform/core/clock.h"
#include "platform/forms/property_check.h"

#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimeEdit>

namespace forms {
namespace {

// A click puts Qt's cursor into a part of the date or time without selecting
// it, so typed digits were refused and the part kept its value (a report
// range silently off by the typed day). The clicked part is selected, so the
// keys replace it, as a Tab into the picker already does.
class SelectClickedPart : public QObject {
public:
    explicit SelectClickedPart(QDateTimeEdit *edit) : QObject(edit), edit_(edit)
    {
        if (QLineEdit *text = edit->findChild<QLineEdit *>())
            text->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && edit_->currentSection() != QDateTimeEdit::NoSection)
            edit_->setSelectedSection(edit_->currentSection());
        return QObject::eventFilter(watched, event);
    }

private:
    QDateTimeEdit *edit_;
};

// The pickers show English month names and AM/PM on every machine, and take
// typing over the part clicked.
void SetUp(QDateTimeEdit *edit, const QString &format)
{
    edit->setLocale(QLocale::c());
    edit->setDisplayFormat(format);
    new SelectClickedPart(edit);
}

} // namespace

DatePicker::DatePicker(ControlParent parent, const QString &name)
    : Control(parent, name, new QDateEdit(parent.widget), Focus::Takes)
{
    auto *edit = Qt<QDateEdit>();
    SetUp(edit, QStringLiteral("dd MMM yyyy"));
    edit->setCalendarPopup(true);
    edit->setDate(core::Today());
    QObject::connect(edit, &QDateEdit::dateChanged, edit, [this] { Fire(Change); });
}

QDate DatePicker::Value() const { return Qt<QDateEdit>()->date(); }

void DatePicker::SetValue(const QDate &date)
{
    if (!date.isValid() || date < MinDate() || date > MaxDate())
        RaiseInvalidPropertyValue();
    // Only the user's changes are events.
    const QSignalBlocker quiet(widget());
    Qt<QDateEdit>()->setDate(date);
}

void DatePicker::SetValue(const core::Value &value) { SetValue(value.ToDate()); }

QDate DatePicker::MinDate() const { return Qt<QDateEdit>()->minimumDate(); }
QDate DatePicker::MaxDate() const { return Qt<QDateEdit>()->maximumDate(); }

void DatePicker::SetMinDate(const QDate &date)
{
    const QSignalBlocker quiet(widget());
    Qt<QDateEdit>()->setMinimumDate(date);
}

void DatePicker::SetMaxDate(const QDate &date)
{
    const QSignalBlocker quiet(widget());
    Qt<QDateEdit>()->setMaximumDate(date);
}

TimePicker::TimePicker(ControlParent parent, const QString &name)
    : Control(parent, name, new QTimeEdit(parent.widget), Focus::Takes)
{
    auto *edit = Qt<QTimeEdit>();
    SetUp(edit, QStringLiteral("hh:mm AP"));
    edit->setTime(core::Now().time());
    QObject::connect(edit, &QTimeEdit::timeChanged, edit, [this] { Fire(Change); });
}

QTime TimePicker::Value() const { return Qt<QTimeEdit>()->time(); }

void TimePicker::SetValue(const QTime &time)
{
    if (!time.isValid())
        RaiseInvalidPropertyValue();
    const QSignalBlocker quiet(widget());
    Qt<QTimeEdit>()->setTime(time);
}

void TimePicker::SetValue(const core::Value &value) { SetValue(value.ToTime()); }

} // namespace forms
