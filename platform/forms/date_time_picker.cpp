#include "platform/forms/date_time_picker.h"

#include "platform/core/clock.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/property_check.h"

#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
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

// A date's parts are taken as they are typed: a day or a month that is
// typed is the day or the month set, and a date that cannot be (31 in
// February) is refused with a message and the date left as it was before
// the part was typed. Qt's own typing moved such a date to the month's last
// day without a word, and took no digits for a month shown by its name.
class TypedDateParts : public QObject {
public:
    explicit TypedDateParts(QDateEdit *edit) : QObject(edit), edit_(edit)
    {
        edit->installEventFilter(this);
        if (QLineEdit *text = edit->findChild<QLineEdit *>())
            text->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            if (text.size() == 1 && text.front().isLetterOrNumber() &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                return Take(text.front());
            typed_.clear();
            break;
        }
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress: typed_.clear(); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The digits of a part so far and one more; a part that cannot go on
    // (too long, or past its largest value) starts again from the new digit.
    static QString MoreDigits(const QString &typed, QChar digit, int width, int largest)
    {
        const QString more = typed + digit;
        return more.size() > width || more.toInt() > largest ? QString(digit) : more;
    }

    static QList<int> MonthsStartingWith(const QString &letters)
    {
        QList<int> months;
        for (int m = 1; m <= 12; ++m)
            if (QLocale::c().monthName(m, QLocale::ShortFormat).startsWith(letters, Qt::CaseInsensitive))
                months.append(m);
        return months;
    }

    // Always true: a letter or digit never reaches Qt's own typing.
    bool Take(QChar c)
    {
        const QDateTimeEdit::Section section = edit_->currentSection();
        if (section != section_ || typed_.isEmpty()) {
            section_ = section;
            typed_.clear();
            before_ = edit_->date();
        }
        int day = before_.day(), month = before_.month(), year = before_.year();
        bool complete = false;
        switch (section) {
        case QDateTimeEdit::DaySection:
            if (!c.isDigit())
                return true;
            typed_ = MoreDigits(typed_, c, 2, 31);
            day = typed_.toInt();
            complete = typed_.size() == 2 || day > 3;
            break;
        case QDateTimeEdit::MonthSection:
            if (c.isDigit()) {
                typed_ = MoreDigits(!typed_.isEmpty() && typed_.front().isDigit() ? typed_ : QString(), c, 2, 12);
                month = typed_.toInt();
                complete = typed_.size() == 2 || month > 1;
            } else {
                if (!typed_.isEmpty() && typed_.front().isDigit())
                    typed_.clear();
                QList<int> months = MonthsStartingWith(typed_ + c);
                typed_ += c;
                if (months.isEmpty()) {
                    typed_ = c;
                    months = MonthsStartingWith(typed_);
                }
                if (months.isEmpty()) {
                    typed_.clear();
                    return true;
                }
                month = months.front();
                complete = months.size() == 1;
            }
            break;
        case QDateTimeEdit::YearSection:
            if (!c.isDigit())
                return true;
            typed_ = typed_.size() < 4 ? typed_ + c : QString(c);
            if (typed_.size() < 4)
                return true;
            year = typed_.toInt();
            complete = true;
            break;
        default: return true;
        }
        const QDate date(year, month, day);
        if (!date.isValid() || date < edit_->minimumDate() || date > edit_->maximumDate()) {
            // An unfinished part (a day's first digit, a month's first
            // letters) waits for the rest.
            if (complete)
                Refuse(day, month, year);
            return true;
        }
        edit_->setDate(date);
        edit_->setSelectedSection(section);
        return true;
    }

    void Refuse(int day, int month, int year)
    {
        const QDate before = before_;
        typed_.clear();
        edit_->setDate(before);
        const QString wanted = QStringLiteral("%1 %2 %3")
                                   .arg(day, 2, 10, QLatin1Char('0'))
                                   .arg(QLocale::c().monthName(month, QLocale::ShortFormat))
                                   .arg(year, 4, 10, QLatin1Char('0'));
        const QString text = QDate(year, month, day).isValid()
                                 ? QStringLiteral("%1 is outside %2 to %3: the date stays %4.")
                                       .arg(wanted, Shown(edit_->minimumDate()), Shown(edit_->maximumDate()),
                                            Shown(before))
                                 : QStringLiteral("%1 is not a date: the date stays %2.").arg(wanted, Shown(before));
        MsgBox(text, VbExclamation);
        edit_->setFocus();
        edit_->setSelectedSection(section_);
    }

    static QString Shown(const QDate &date) { return QLocale::c().toString(date, QStringLiteral("dd MMM yyyy")); }

    QDateEdit *edit_;
    QDateTimeEdit::Section section_ = QDateTimeEdit::NoSection;
    QString typed_;
    QDate before_;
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
    new TypedDateParts(edit);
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
