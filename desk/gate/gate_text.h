#pragma once

// How the gate windows show days, times and quantities, and how they read
// them back from their lists before a write. Days read "05 Mar 2024", times
// "02:35 PM" (two-digit hour on the 12-hour clock), whatever the machine's
// locale.

#include "platform/core/value.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace desk::gate {

// "" for Null, as the lists show a missing day or time.
QString ShownDay(const core::Value &day);
QString ShownTime(const core::Value &time);

// The day or time a shown text denotes. A text that does not read as one
// raises Type mismatch (13), so that a write stops before its first
// statement.
QDate DayOfShown(const QString &text);
QTime TimeOfShown(const QString &text);

// A line's quantity takes at most three digits: 1 to 999.
inline constexpr int QuantityDigits = 3;
inline constexpr int MaxQuantity = 999;

// The quantity of a line as the line dialogs take it: one to QuantityDigits
// digits, nothing else ("007" is 7, "000" is 0). nullopt for any other text.
std::optional<int> ParseQuantity(const QString &text);

// The quantity of a listed line for a write: ParseQuantity, or Type mismatch.
int QuantityOfShown(const QString &text);

} // namespace desk::gate
