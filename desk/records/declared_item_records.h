#pragma once

#include <QString>

#include <optional>

namespace db {
class Connection;
class Recordset;
}

// The visitor's own items declared at the desk: the lines the item window
// hands back (LineNo, Model, Description, Qty, Remarks, IDId: 0 for a line
// not stored yet, else the declaration it is stored under), read and written
// through the declaration records, which hold every statement on the
// declaration tables. Every function runs on the connection given, in the
// caller's transaction when one is open, and raises what the connection
// raises.
namespace desk::records {

struct VisitValues;

// The lines still inside (no out date) of every declaration of the number,
// open or closed, in line order, all columns.
void LoadLinesStillInside(db::Connection &connection, const QString &idNumber, db::Recordset &lines);

// The number of the visitor's open declaration (FlagOut No), the lowest when
// there are several; nullopt when there is none.
std::optional<qint32> FindOpenItemDeclaration(db::Connection &connection, const QString &idNumber);

// At check-in: the lines declared for this visit (IDId 0) under the
// declaration the visitor left pending, else under one new declaration of
// the visit (SaveCheckInDeclaration); lines of earlier declarations
// are passed over. Nothing when no line is new.
void WriteCheckInLines(db::Connection &connection, const db::Recordset &lines, const VisitValues &visit);

// At correction and check-out: the visit's declaration (the open one, else a
// new one) holds exactly the lines with IDId 0 or its number, renumbered
// 1, 2, ...; lines of earlier declarations are updated in place, and one that
// is no longer stored raises the row-changed error. No line at all removes the
// open declaration.
void SaveItemDeclaration(db::Connection &connection, const db::Recordset &lines, const VisitValues &visit);

// Removes the visitor's open declaration with its lines.
void DeleteOpenDeclaration(db::Connection &connection, const QString &idNumber);

// Makes to an in-memory copy of from's rows (as its filter lets them
// through) with the same fields; to must be closed.
void CopyLines(const db::Recordset &from, db::Recordset &to);

} // namespace desk::records
