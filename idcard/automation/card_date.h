#pragma once

#include <QDate>
#include <QString>
#include <utility>

namespace lectora {

// Dates of the card records ("dd/mm/yyyy"), read from a field's text up to
// its first zero character.

// The text as a date; raises TypeMismatch when it is not one.
QDate CardDate(const QString &text);
// The text as a date, or 1 Jan 1990 when it is not one.
QDate ConvertCardDate(const QString &text);
// The two dates of a 20-character range, each converted as ConvertCardDate.
std::pair<QDate, QDate> ConvertCardDateRange(const QString &text);

} // namespace lectora
