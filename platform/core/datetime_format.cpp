/*
 * Builds and reads date and time text from a fixed month table and plain digit padding, so no
 * locale lookup takes part. The formatters return early on invalid values, which keeps the month
 * index and the clock arithmetic within range. The parsers check the shape with a pattern first,
 * then leave the calendar and minute limits to QDate and QTime.
 */
#include "platform/core/datetime_format.h"

#include <QRegularExpression>
#include <array>

namespace core {

namespace {

// Position is meaning here: formatting reads entry month - 1 and parsing returns i + 1, so the
// order must stay January to December.
constexpr std::array<const char *, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Hours 0 and 12 both leave remainder 0 and show as 12; 14 shows as 2.
int Hour12(const QTime &t)
{
    const int h = t.hour() % 12;
    return h == 0 ? 12 : h;
}

QString AmPm(const QTime &t) { return t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); }

} // namespace

QString FormatDayMonthYear(const QDate &d)
{
    if (!d.isValid())
        return {};
    return QStringLiteral("%1 %2 %3")
        .arg(TwoDigits(d.day()), QLatin1String(Months[d.month() - 1]))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString FormatDaySlashMonthYear(const QDate &d)
{
    if (!d.isValid())
        return {};
    return QStringLiteral("%1/%2/%3")
        .arg(TwoDigits(d.day()), TwoDigits(d.month()))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString FormatHourMinuteAmPm(const QTime &t)
{
    if (!t.isValid())
        return {};
    return QStringLiteral("%1:%2 %3").arg(TwoDigits(Hour12(t)), TwoDigits(t.minute()), AmPm(t));
}

QString FormatShortTime(const QTime &t)
{
    if (!t.isValid())
        return {};
    return QStringLiteral("%1:%2 %3").arg(QString::number(Hour12(t)), TwoDigits(t.minute()), AmPm(t));
}

QString FormatLongTime(const QTime &t)
{
    if (!t.isValid())
        return {};
    return QStringLiteral("%1:%2:%3 %4")
        .arg(QString::number(Hour12(t)), TwoDigits(t.minute()), TwoDigits(t.second()), AmPm(t));
}

QDate ParseDayMonthYear(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}) ([A-Za-z]{3}) (\\d{4})\\s*$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return {};
    for (int i = 0; i < int(Months.size()); ++i) {
        // The day is not checked here: "31 Feb 2026" gets this far, and QDate(2026, 2, 31) is
        // invalid.
        if (m.captured(2).compare(QLatin1String(Months[i]), Qt::CaseInsensitive) == 0)
            return QDate(m.captured(3).toInt(), i + 1, m.captured(1).toInt());
    }
    return {};
}

QTime ParseHourMinuteAmPm(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2}) ?([AaPp][Mm])\\s*$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return {};
    const int h = m.captured(1).toInt();
    // Without this check the remainder below would turn hour 13 into 1 and accept it.
    if (h < 1 || h > 12)
        return {};
    const bool pm = m.captured(3).startsWith(QLatin1Char('P'), Qt::CaseInsensitive);
    // 12 AM becomes 0 and 12 PM becomes 0 + 12; minute 60 passes the pattern but makes the QTime
    // invalid.
    return QTime((h % 12) + (pm ? 12 : 0), m.captured(2).toInt());
}

} // namespace core
