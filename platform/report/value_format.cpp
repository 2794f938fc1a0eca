/*
 * Turns report values into the text a text box prints, and label captions into their printed form.
 * FormatValue settles null and the empty format first, then looks the format up among the date and
 * time formats, and last takes it as a number format. A value that does not suit its format falls
 * back to DefaultText, while a format that none of these accept raises an error. ExpandPageCodes
 * works apart from that, in one pass over the caption. Nothing is kept between calls.
 */
#include "platform/report/value_format.h"

#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"

#include <QLocale>
#include <array>
#include <cmath>
#include <variant>

namespace report {

namespace {

// `print` is called with valid dates alone: FormatValue tests isValid first and otherwise prints
// the default text.
struct DateFormat {
    const char *format;
    QString (*print)(const QDate &);
};
struct TimeFormat {
    const char *format;
    QString (*print)(const QTime &);
};

// Matched whole and by case, so "dd/mm/yyyy" is not the first entry; it fails the number test too
// and raises.
constexpr std::array DateFormats = {
    DateFormat{"dd/MM/yyyy", core::FormatDaySlashMonthYear},
    DateFormat{"dd mmm yyyy", core::FormatDayMonthYear},
};
constexpr std::array TimeFormats = {
    TimeFormat{"h:nn AM/PM", core::FormatShortTime},
    TimeFormat{"HH:MM AMPM", core::FormatHourMinuteAmPm},
};

// The C locale keeps the month name English on every system, as in "18 December 2026".
QString LongDate(const QDate &d) { return QLocale::c().toString(d, QStringLiteral("d MMMM yyyy")); }

// An invalid date is the sign for "not a date": numbers, booleans and text that is not ISO all end
// so, and FormatValue then prints the default text.
QDate AsDate(const core::Value &v)
{
    if (const auto *d = std::get_if<QDate>(&v.storage()))
        return *d;
    return v.IsText() ? QDate::fromString(v.ToString().trimmed(), Qt::ISODate) : QDate();
}

QTime AsTime(const core::Value &v)
{
    if (const auto *t = std::get_if<QTime>(&v.storage()))
        return *t;
    return v.IsText() ? QTime::fromString(v.ToString().trimmed(), Qt::ISODate) : QTime();
}

QString DefaultText(const core::Value &v)
{
    if (const auto *d = std::get_if<QDate>(&v.storage()))
        return core::FormatDaySlashMonthYear(*d);
    if (const auto *t = std::get_if<QTime>(&v.storage()))
        return core::FormatLongTime(*t);
    return v.ToString();
}

// At least one "0" or "#" is needed, so a lone "," or "." is refused although each of its
// characters is allowed.
bool IsNumberFormat(const QString &f)
{
    if (f.count(QLatin1Char('.')) > 1 || f.count(QLatin1Char(',')) > 1)
        return false;
    for (QChar c : f) {
        if (!QStringLiteral("0#,.").contains(c))
            return false;
    }
    return f.contains(QLatin1Char('0')) || f.contains(QLatin1Char('#'));
}

// For "#,##0.00" the point is at 5 of 8 characters, which gives 2 decimals, and the comma before
// it asks for grouping: 1234.5 prints "1,234.50".
QString FormatNumber(const core::Value &v, const QString &f)
{
    const qsizetype point = f.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(f.size() - point - 1);
    const QString whole = point < 0 ? f : f.left(point);
    const int minDigits = int(whole.count(QLatin1Char('0')));
    // The C locale leaves out group separators by default, so grouping has to be switched on as
    // well as off.
    QLocale locale = QLocale::c();
    if (!whole.contains(QLatin1Char(',')))
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    else
        locale.setNumberOptions({});
    // Text counts as a number when all of it, trimmed, reads as one; "n/a" does not and is printed
    // as it stands.
    bool numeric = v.IsNumber();
    if (!numeric)
        v.ToString().trimmed().toDouble(&numeric);
    if (!numeric)
        return DefaultText(v);
    const double n = v.ToDouble();
    QString text = locale.toString(n, 'f', decimals);
    // "#" before the point prints no lone zero: "#.00" gives ".50".
    if (minDigits == 0 && std::abs(n) < 1.0 && text.startsWith(QLatin1Char('0')))
        text.remove(0, 1);
    return text;
}

} // namespace

QString FormatValue(const core::Value &value, const QString &format)
{
    // Comes before the format is looked at, so null prints nothing even under a format that would
    // raise.
    if (value.IsNull())
        return {};
    if (format.isEmpty())
        return DefaultText(value);
    for (const DateFormat &f : DateFormats) {
        if (format == QLatin1String(f.format)) {
            const QDate d = AsDate(value);
            return d.isValid() ? f.print(d) : DefaultText(value);
        }
    }
    for (const TimeFormat &f : TimeFormats) {
        if (format == QLatin1String(f.format)) {
            const QTime t = AsTime(value);
            return t.isValid() ? f.print(t) : DefaultText(value);
        }
    }
    if (IsNumberFormat(format))
        return FormatNumber(value, format);
    throw core::RuntimeError(core::errors::InvalidProcedureCall,
                             QStringLiteral("Unknown data format '%1'").arg(format));
}

QString ExpandPageCodes(const QString &caption, const PageContext &context)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        const QChar code = i + 1 < caption.size() ? caption[i + 1] : QChar();
        QString text;
        // A character other than "%" switches on 0, so a plain "d" is never taken for a code. A
        // "%" at the end pairs with a null character and is kept.
        switch (c == QLatin1Char('%') ? code.unicode() : 0) {
        case 'd': text = core::FormatDaySlashMonthYear(context.now.date()); break;
        case 'D': text = LongDate(context.now.date()); break;
        case 't': text = core::FormatShortTime(context.now.time()); break;
        case 'T': text = core::FormatLongTime(context.now.time()); break;
        case 'p': text = QString::number(context.page); break;
        case 'P': text = context.pages > 0 ? QString::number(context.pages) : QStringLiteral("?"); break;
        case '%': text = QStringLiteral("%"); break;
        default: out += c; continue;
        }
        out += text;
        // Steps over the code letter, so "%%d" gives "%d" and its "d" is not read again. The
        // default case skips this step by `continue`.
        ++i;
    }
    return out;
}

// False means that ExpandPageCodes would return the caption unchanged.
bool HasPageCodes(const QString &caption) { return caption.contains(QLatin1Char('%')); }

} // namespace report
