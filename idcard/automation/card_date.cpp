#include "idcard/automation/card_date.h"

#include "platform/core/runtime_error.h"

#include <optional>

namespace lectora {
namespace {

QString untilZero(const QString &text)
{
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    return zero < 0 ? text : text.left(zero);
}

std::optional<QDate> toDate(const QString &text)
{
    const QDate date = QDate::fromString(untilZero(text).trimmed(), QStringLiteral("d/M/yyyy"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

} // namespace

QDate cardDate(const QString &text)
{
    if (const auto date = toDate(text))
        return *date;
    throw core::RuntimeError(core::errors::TypeMismatch, QStringLiteral("Type mismatch"));
}

QDate convertCardDate(const QString &text) { return toDate(text).value_or(QDate(1990, 1, 1)); }

std::pair<QDate, QDate> convertCardDateRange(const QString &text)
{
    const QString range = untilZero(text);
    return {convertCardDate(range.mid(0, 10)), convertCardDate(range.mid(10, 10))};
}

} // namespace lectora
