#pragma once

#include "platform/core/value.h"
#include "platform/forms/control.h"

#include <QDate>
#include <QTime>

namespace forms {

// A date picker: a date field shown as "dd MMM yyyy" ("05 Jan 2026", in
// English whatever the machine's locale) with a drop-down calendar. It
// always holds a date. Change fires when the user changes the date, never
// when code sets it.
class DatePicker : public Control {
public:
    DatePicker(ControlParent parent, const QString &name);

    QDate Value() const;
    // Raises core::RuntimeError 380 for an invalid date or one outside
    // MinDate..MaxDate; a Null core::Value raises 94 "Invalid use of Null".
    void SetValue(const QDate &date);
    void SetValue(const core::Value &value);

    QDate MinDate() const;
    QDate MaxDate() const;
    void SetMinDate(const QDate &date);
    void SetMaxDate(const QDate &date);

    std::function<void()> Change;
};

// A time picker: a time of day shown as "hh:mm tt" ("02:05 PM"), changed with
// the keys or the arrows. Seconds are kept as set but not shown. Change as
// for DatePicker: by the user only.
class TimePicker : public Control {
public:
    TimePicker(ControlParent parent, const QString &name);

    QTime Value() const;
    // Raises core::RuntimeError 380 for an invalid time; a Null
    // core::Value raises 94.
    void SetValue(const QTime &time);
    void SetValue(const core::Value &value);

    std::function<void()> Change;
};

} // namespace forms
