/*
 * Converts between stored values and the texts the gate's lists show; reading back either yields a
 * valid value or raises Type mismatch through NotReadable.
 */
#include "desk/gate/gate_text.h"

#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"

namespace desk::gate {

namespace {

[[noreturn]] void NotReadable(const QString &what, const QString &text)
{
    // Both texts go into one arg call, so a "%2" inside the quoted text is not itself replaced.
    throw core::RuntimeError(core::errors::TypeMismatch,
                             QStringLiteral("Type mismatch: \"%1\" is not a %2").arg(text, what));
}

} // namespace

QString ShownDay(const core::Value &day) { return day.IsNull() ? QString() : core::FormatDayMonthYear(day.ToDate()); }

QString ShownTime(const core::Value &time)
{
    return time.IsNull() ? QString() : core::FormatHourMinuteAmPm(time.ToTime());
}

QDate DayOfShown(const QString &text)
{
    const QDate day = core::ParseDayMonthYear(text);
    if (!day.isValid())
        NotReadable(QStringLiteral("day"), text);
    return day;
}

QTime TimeOfShown(const QString &text)
{
    const QTime time = core::ParseHourMinuteAmPm(text);
    if (!time.isValid())
        NotReadable(QStringLiteral("time"), text);
    return time;
}

std::optional<int> ParseQuantity(const QString &text)
{
    // The length limit also rules out overflow, as three digits give at most 999.
    if (text.isEmpty() || text.size() > QuantityDigits)
        return std::nullopt;
    int quantity = 0;
    for (QChar c : text) {
        // Compares with '0' to '9' rather than asking for a Unicode digit, which would admit other
        // scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        quantity = quantity * 10 + (c.unicode() - '0');
    }
    return quantity;
}

int QuantityOfShown(const QString &text)
{
    const std::optional<int> quantity = ParseQuantity(text);
    if (!quantity)
        NotReadable(QStringLiteral("quantity"), text);
    return *quantity;
}

} // namespace desk::gate
