#pragma once

// The employee tracking settings in calvane.ini, read each time they are
// needed, and the lateness of a break against the allowed length.

#include <QString>
#include <QTime>

#include <optional>

namespace desk {

// How employee breaks are entered: the "Manual" key of section
// "BreakTimeEntryTypeSetting"; "" when missing, "Yes" when the settings file
// cannot be read. The menu opens the manual window only for exactly "Yes".
QString GetEntryTypeMethod();

// The employee tracking window the menu opens for the entry type: the manual
// and bar-code window for exactly "Yes", the time-clock window otherwise.
QString EmployeeTrackingWindow();

// The allowed length of a break.
struct BreakDuration {
    int hours = 0;
    int minutes = 5;
    int TotalMinutes() const { return hours * 60 + minutes; }
};

// "DurationHour" and "DurationMin" of section "BreakTimeDuration". A key
// that is missing or not a whole number of 0 or more reads as its first-run
// value (0 hours, 5 minutes); a settings file that cannot be read gives
// 1 hour and 0 minutes.
BreakDuration ReadBreakDuration();

// How late a break came back: whole hours and the minutes left over.
struct Lateness {
    int hours = 0;
    int minutes = 0;
    // "H hr MM min": "0 hr 05 min", "1 hr 05 min".
    QString Text() const;
};

// Whether a break between two times of day (in either order, each cut to
// the whole minute) lasted longer than allowed, and by how much.
std::optional<Lateness> CalcBreakLateness(const QTime &first, const QTime &second, const BreakDuration &allowed);

// The time clock's files named in section "ClockSetting": 0 the
// communication file ("CommLocation"), 1 the format file ("FileLocation"),
// 2 the transaction file ("TransLogLocation"); "" for another number or
// when the settings file cannot be read.
QString GetLocation(int which);

// The desk's clock text, "hh:mm:ss AM" (two-digit 12-hour hour), and the
// time such a text, or the long time form "h:mm:ss AM", stands for (an
// invalid time for anything else).
QString ClockText(const QTime &time);
QTime ParseClockText(const QString &text);

} // namespace desk
