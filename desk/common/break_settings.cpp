/*
 * Reads the break and time-clock settings through ReadIniValue on each call, keeping no copy, and
 * works out how late a break was. A read that fails and a value that is read but unusable lead to
 * different fallbacks, so the two cases must stay apart.
 */
#include "desk/common/break_settings.h"

#include "desk/common/handler_trap.h"
#include "desk/common/settings_file.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk {

namespace {

const QString DurationSection = QStringLiteral("BreakTimeDuration");

// A whole number of 0 or more, or nothing.
std::optional<int> WholeNumber(const QString &text)
{
    bool ok = false;
    const int value = core::Trim(text).toInt(&ok);
    // Empty text, letters and numbers too big for an int leave ok false; "-1" parses but fails the
    // range test.
    return ok && value >= 0 ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString GetEntryTypeMethod()
{
    return Trapped(QString(), [] {
        QString value;
        if (!ReadIniValue(QStringLiteral("BreakTimeEntryTypeSetting"), QStringLiteral("Manual"), value))
            return QStringLiteral("Yes");
        return value;
    });
}

QString EmployeeTrackingWindow()
{
    return GetEntryTypeMethod() == QLatin1String("Yes") ? QStringLiteral("FrmBreakTimeRegistration")
                                                        : QStringLiteral("FrmBreakTimeRegistrationAuto");
}

BreakDuration ReadBreakDuration()
{
    const BreakDuration firstRun;
    QString hours, minutes;
    // One failed read is enough to give 1 hour 0 minutes, even if the other key was read.
    if (!ReadIniValue(DurationSection, QStringLiteral("DurationHour"), hours) ||
        !ReadIniValue(DurationSection, QStringLiteral("DurationMin"), minutes))
        return BreakDuration{1, 0};
    // Each key falls back alone: "x" with "7" gives 0 hours 7 minutes.
    return BreakDuration{WholeNumber(hours).value_or(firstRun.hours), WholeNumber(minutes).value_or(firstRun.minutes)};
}

QString Lateness::Text() const
{
    return QStringLiteral("%1 hr %2 min").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
}

std::optional<Lateness> CalcBreakLateness(const QTime &first, const QTime &second, const BreakDuration &allowed)
{
    // Seconds are dropped before subtracting, so 10:00:59 to 10:06:00 counts as 6 minutes.
    const int used = std::abs((first.msecsSinceStartOfDay() / 60000) - (second.msecsSinceStartOfDay() / 60000));
    const int over = used - allowed.TotalMinutes();
    // A break of exactly the allowed length is not late; 70 minutes used against 5 leaves 65,
    // which is 1 hour 5 minutes.
    if (over <= 0)
        return std::nullopt;
    return Lateness{over / 60, over % 60};
}

QString GetLocation(int which)
{
    static const char *const Keys[] = {"CommLocation", "FileLocation", "TransLogLocation"};
    if (which < 0 || which > 2)
        return {};
    QString value;
    return ReadIniValue(QStringLiteral("ClockSetting"), QLatin1String(Keys[which]), value) ? value : QString();
}

QString ClockText(const QTime &time) { return time.toString(QStringLiteral("hh:mm:ss AP")); }

QTime ParseClockText(const QString &text)
{
    return QTime::fromString(core::Trim(text).toUpper(), QStringLiteral("h:mm:ss AP"));
}

} // namespace desk
