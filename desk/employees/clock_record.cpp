/*
 * Turns the raw bytes of the transaction file into lines, and a line into a record by cutting it
 * at the widths of the layout. The date, time and staff number are then read from their pieces by
 * pattern or filler, while mode and reader number stay as cut. Nothing is kept between calls, and
 * digits that form no value give an invalid date or an empty time instead of an error.
 */
#include "desk/employees/clock_record.h"

#include "platform/core/datetime_format.h"

namespace desk {

namespace {

// The digits marked by the pattern's letters, for each of the letters.
struct MarkedDigits {
    QString first, second, third;
    bool allDigits = true;
};

// Walks text and pattern in step and stops at the shorter: "17/12/2026" under "dd/mm/yyyy" gives
// 17, 12 and 2026, the separators being skipped.
MarkedDigits Collect(const QString &text, const QString &pattern, QChar a, QChar b, QChar c)
{
    MarkedDigits digits;
    for (qsizetype i = 0; i < pattern.size() && i < text.size(); ++i) {
        const QChar mark = pattern[i].toUpper();
        QString *into = mark == a ? &digits.first : mark == b ? &digits.second : mark == c ? &digits.third : nullptr;
        if (!into)
            continue;
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            digits.allDigits = false;
        into->append(text[i]);
    }
    return digits;
}

} // namespace

ClockRecord ParseClockRecord(const QString &line, const std::vector<TimeField> &fields)
{
    ClockRecord record;
    qsizetype at = 0;
    for (const TimeField &field : fields) {
        const QString chars = line.mid(at, field.Length);
        // Moves on by the full width even for a field of another name, so the fields after it stay
        // in their places.
        at += field.Length;
        if (field.Name == QLatin1String("DATE"))
            record.date = ParseDateByFormat(chars, field.Format);
        else if (field.Name == QLatin1String("TIME"))
            record.time = ParseTimeByFormat(chars, field.Format);
        else if (field.Name == QLatin1String("STAFFNO"))
            record.staffNo = StripStaffNo(chars, field.Prefix, field.Suffix, field.Padding);
        else if (field.Name == QLatin1String("MODE"))
            record.mode = chars;
        else if (field.Name == QLatin1String("READERNO"))
            record.readerNo = chars;
    }
    return record;
}

QDate ParseDateByFormat(const QString &text, const QString &pattern)
{
    const MarkedDigits d = Collect(text, pattern, QLatin1Char('D'), QLatin1Char('M'), QLatin1Char('Y'));
    if (!d.allDigits || d.first.isEmpty() || d.second.isEmpty() || d.third.isEmpty() || d.first.size() > 2 ||
        d.second.size() > 2 || d.third.size() > 4)
        return {};
    int year = d.third.toInt();
    // 29 becomes 2029 and 30 becomes 1930.
    if (d.third.size() <= 2)
        year += year < 30 ? 2000 : 1900;
    return QDate(year, d.second.toInt(), d.first.toInt());
}

QString ParseTimeByFormat(const QString &text, const QString &pattern)
{
    const MarkedDigits d = Collect(text, pattern, QLatin1Char('H'), QLatin1Char('N'), QLatin1Char('S'));
    if (!d.allDigits || d.first.isEmpty() || d.second.isEmpty() || d.first.size() > 2 || d.second.size() > 2 ||
        d.third.size() > 2)
        return {};
    const QTime time(d.first.toInt(), d.second.toInt(), d.third.isEmpty() ? 0 : d.third.toInt());
    return time.isValid() ? core::FormatLongTime(time) : QString();
}

QString StripStaffNo(const QString &text, const QString &prefix, const QString &suffix, const QString &padding)
{
    QString number = text.mid(prefix.size());
    // Prefix and suffix are cut by length without comparing their text; the limit covers a field
    // shorter than both.
    number.chop(std::min(suffix.size(), number.size()));
    return WithoutFiller(number, padding);
}

QString WithoutFiller(QString number, const QString &filler)
{
    // A number that is only filler keeps one: it is the number nought, not
    // none, and names the employee so numbered.
    while (!filler.isEmpty() && number.size() > filler.size() && number.startsWith(filler))
        number.remove(0, filler.size());
    return number;
}

QList<QByteArray> ClockLines(const QByteArray &bytes, bool withUnended, qsizetype &end)
{
    // Without a line feed lastIndexOf gives -1, so end is 0 and nothing is taken.
    end = withUnended ? bytes.size() : bytes.lastIndexOf('\n') + 1;
    if (end == 0)
        return {};
    // "a\r\nb\nc" without the unended line is cut at 5 and splits into "a\r", "b" and an empty
    // piece, which is dropped. Blank lines in between stay.
    QList<QByteArray> lines = bytes.left(end).split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

} // namespace desk
