#pragma once

#include "platform/core/runtime_error.h"

class QSqlError;

namespace db {

// Error numbers this layer raises besides core::errors::Unspecified (opening
// and most statement failures) and core::errors::ErrorsOccurred (a statement
// names a missing table or column).
namespace errors {
// Update or Delete found the row changed or deleted by another connection.
inline constexpr long RowChanged = -2147217864;
// A field was read or a row written while BOF or EOF is true, or the current
// row has been deleted.
inline constexpr long NoCurrentRecord = 3021;
// The object is closed (or already open, for Open).
inline constexpr long ObjectClosed = 3704;
// The operation is not allowed in the object's current state (no table or key
// to write back by, a transaction already or not active...).
inline constexpr long NotAllowed = 3219;
// An argument out of range, e.g. an AbsolutePosition past the last row.
inline constexpr long OutOfRange = 3001;
// A statement would give a unique index (or a key) a value it holds
// already: another connection stored it first.
inline constexpr long DuplicateKey = 3022;
// A field name or index that the recordset does not have.
inline constexpr long ItemNotFound = 3265;
// The database stayed locked by another desk past the busy wait (SQLite), or a
// lock or statement wait ran out (PostgreSQL); nothing of the statement is kept
// and it may be tried again.
inline constexpr long Locked = 3218;
// The connection went while a COMMIT or a single write was on its way: the
// server may or may not have kept it. The caller looks the row up before it
// says either.
inline constexpr long OutcomeUnknown = 3197;
// Another program holds the database that a restore would replace.
inline constexpr long InUse = 70;
} // namespace errors

[[noreturn]] void Raise(long number, const QString &description);

} // namespace db
