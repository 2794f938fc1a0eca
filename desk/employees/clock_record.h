#pragma once

// One record of the time clock's transaction file, cut by the record layout
// (clock_format.h). Any line, of any bytes, gives a record.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace desk {

// One field of the record layout, in record order.
struct TimeField {
    QString Name;     // the token as written in "SaveFormat"
    short Length = 0; // characters it takes
    QString Format;   // DateFmt for DATE, TimeFmt for TIME
    QString Prefix;   // StaffNoPrefix for STAFFNO, ReaderNoPreffix for READERNO
    QString Suffix;
    QString Padding; // StaffNoPadding for STAFFNO
};

// What one record holds; each value only when the layout has its field
// written exactly "DATE", "TIME", "STAFFNO", "MODE" or "READERNO".
struct ClockRecord {
    std::optional<QDate> date;   // invalid when the digits form no date
    std::optional<QString> time; // the long time form, "" when the digits form no time
    std::optional<QString> staffNo;
    std::optional<QString> mode;
    std::optional<QString> readerNo;
};

// The lines of a stretch of the transaction file: every line ended by a
// line feed (a carriage return before it taken off), and an unended last one
// when withUnended. `end` is the offset where the lines taken end.
QList<QByteArray> ClockLines(const QByteArray &bytes, bool withUnended, qsizetype &end);

// Cuts a line into its fields: each takes the next Length characters (fewer
// where the line ends early).
ClockRecord ParseClockRecord(const QString &line, const std::vector<TimeField> &fields);

// The date of a field under its pattern ("D", "M", "Y" mark the digits of
// day, month and year in any case; other positions are skipped); a year of
// one or two digits is 20xx for 00-29 and 19xx otherwise. Invalid when the
// digits form no date.
QDate ParseDateByFormat(const QString &text, const QString &pattern);

// The time of a field ("H", "N", "S" mark hour, minute and second digits;
// no second digits count as 00) on the 24-hour clock, in the long time form
// "1:05:00 PM"; "" when the digits form no time.
QString ParseTimeByFormat(const QString &text, const QString &pattern);

// The staff number of a field: the prefix's and the suffix's lengths cut
// off, then WithoutFiller.
QString StripStaffNo(const QString &text, const QString &prefix, const QString &suffix, const QString &padding);

// A number with the filler taken off its front as often as it begins it
// and more than the filler is left (none taken when the filler is empty), so
// that "000" with filler "0" gives "0": the form in which a staff number and
// an employee's number are compared.
QString WithoutFiller(QString number, const QString &filler);

} // namespace desk
