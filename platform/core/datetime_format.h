#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// The desk's fixed English date and time formats. They never follow the
// machine's locale, so stored dates read back the same on every desk.
// An invalid date or time formats as "".
namespace core {

// "dd mmm yyyy": "05 Jan 2026".
QString FormatDayMonthYear(const QDate &d);
// "dd/MM/yyyy": "05/01/2026".
QString FormatDaySlashMonthYear(const QDate &d);
// "HH:MM AMPM": the 12-hour clock with two-digit hour, "02:05 PM".
QString FormatHourMinuteAmPm(const QTime &t);
// "h:nn AM/PM": the 12-hour clock without a leading zero, "2:05 PM".
QString FormatShortTime(const QTime &t);
// The long time form: "2:05:09 PM".
QString FormatLongTime(const QTime &t);

// Parse the two forms the desk stores. Month names and AM/PM match in any
// case, a one-digit day or hour is accepted and surrounding spaces are
// ignored; anything else (including an impossible date such as
// "31 Feb 2026") gives an invalid QDate / QTime.
QDate ParseDayMonthYear(const QString &s);
QTime ParseHourMinuteAmPm(const QString &s);

} // namespace core
