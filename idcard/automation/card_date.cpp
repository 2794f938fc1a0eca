/*
 * Turns fixed-width card text into dates. Both single-date functions share ToDate and differ only
 * in what a failed parse gives: an error or a fixed date.
 */
#include "idcard/automation/card_date.h"

#include "platform/core/runtime_error.h"

#include <optional>

namespace lectora {
namespace {

QString UntilZero(const QString &text)
{
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    return zero < 0 ? text : text.left(zero);
}

std::optional<QDate> ToDate(const QString &text)
{
    const QDate date = QDate::fromString(UntilZero(text).trimmed(), QStringLiteral("d/M/yyyy"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

} // namespace

QDate CardDate(const QString &text)
{
    if (const auto date = ToDate(text))
        return *date;
    throw core::RuntimeError(core::errors::TypeMismatch, QStringLiteral("Type mismatch"));
}

QDate ConvertCardDate(const QString &text) { return ToDate(text).value_or(QDate(1990, 1, 1)); }

std::pair<QDate, QDate> ConvertCardDateRange(const QString &text)
{
    // Cut before splitting: a zero at index 10 leaves the second half empty, so the end date
    // becomes 1 Jan 1990.
    const QString range = UntilZero(text);
    return {ConvertCardDate(range.mid(0, 10)), ConvertCardDate(range.mid(10, 10))};
}

} // namespace lectora
