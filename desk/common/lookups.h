#pragma once

#include "platform/core/value.h"
#include "platform/db/params.h"

#include <QString>

// Existence and count queries that every desk window calls, on the shared
// connection DbConnection; the records layer holds their statements, and
// CountQueryRows runs the one its caller passes. Each opens its own result
// and releases it before it returns. Statements and their parameters are
// passed apart; table and column names are the caller's own constants and
// must be plain identifiers (letters, digits, '_'), anything else raises
// InvalidProcedureCall.
namespace desk {

// Number of rows of the query. No trap: errors pass to the caller.
qint64 CountQueryRows(const QString &sql, const db::Params &params = {});

// True when preVisitorCategory has the category (the database's text
// comparison, so any letter case). No trap.
bool VisitorCategoryExists(const QString &category);

// True when some row of table has value, compared as text, in column.
// Both trap run-time errors with the common error box and then answer false.
bool RecordExists(const core::Value &value, const QString &table, const QString &column);
bool DistinctValueExists(const QString &table, const QString &column, const QString &value);

// The ShowICFoto flag of the card reader settings row; false without a row.
// Traps like RecordExists.
bool ShowIcPhotoEnabled();

// Deletes the open (FlagOut No) item declaration of the identity number with
// the lowest IDId, master row first, then its item lines, in one transaction
// unless the caller has one open. Only that one declaration goes; a Null
// number deletes nothing. Traps like RecordExists.
void DeletePendingItemDeclaration(const core::Value &idNumber);

} // namespace desk
