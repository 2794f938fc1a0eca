#pragma once

#include "platform/core/value.h"

namespace db {

// The kind of a recordset field. It decides how a value set into the field is
// converted: text to a date or time is parsed, numbers and Yes/No from text
// are read as numbers, True and False go into any numeric field as 1 and 0
// (Yes/No columns hold 0 or 1), and Null stays Null in every kind.
enum class FieldType { Text, Integer, Long, Double, Date, Time, YesNo, Binary };

// Converts a value for a field of the given type. Dates are read from
// "YYYY-MM-DD", "dd MMM yyyy" and "dd/MM/yyyy"; times from "HH:MM:SS",
// "HH:MM" and "h:MM AM/PM"; empty text in a date or time field is Null.
// Raises TypeMismatch (13) for text that does not read as the type, Overflow
// (6) for an Integer outside 16 bits or a Long outside 32 bits.
core::Value CoerceValue(const core::Value &value, FieldType type);

} // namespace db
