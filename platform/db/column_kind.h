#pragma once

namespace db {

// The kinds of column the delivered schema declares; Dialect::DeclaredType
// gives each one's type and constraints on an engine.
enum class ColumnKind {
    Text,       // compared without regard to case
    Integer,    // 16-bit whole number
    Long,       // 32-bit whole number
    Date,       // a day, no time of day
    Time,       // a time of day, no date
    YesNo,      // 0 or 1, never Null, default 0
    AutoNumber, // assigned on insert, ascending, never reused; always the whole key
};

} // namespace db
