/*
 * Passes the desk's item lines and visit values on to the declaration records and holds no SQL
 * itself. The two saves first turn the visit into a VisitHeader and hand the lines over unchanged,
 * so numbering and the choice of declaration are decided there. CopyLines alone uses no
 * connection.
 */
#include "desk/records/declared_item_records.h"

#include "desk/records/visit_values.h"

#include "desk/records/declaration_records.h"

#include "platform/db/fieldtype.h"
#include "platform/db/recordset.h"

namespace desk::records {

namespace {

// The declaration's master values of the visit; the date as the date-in box
// shows it, read as the column reads it.
VisitHeader Header(const VisitValues &visit)
{
    const core::Value dateIn = db::CoerceValue(visit.dateIn, db::FieldType::Date);
    // A date that reads as Null goes on as an invalid QDate.
    return {visit.idNumber, visit.name, visit.company, visit.keyedBy, dateIn.IsNull() ? QDate() : dateIn.ToDate(),
            visit.timeIn};
}

} // namespace

void LoadLinesStillInside(db::Connection &connection, const QString &idNumber, db::Recordset &lines)
{
    OpenVisitorLinesNotTakenOut(lines, connection, idNumber);
}

std::optional<qint32> FindOpenItemDeclaration(db::Connection &connection, const QString &idNumber)
{
    // The id is narrowed from 64 to 32 bits, so it must not exceed 2147483647.
    if (const std::optional<qint64> pending = FindPendingDeclaration(connection, idNumber))
        return qint32(*pending);
    return std::nullopt;
}

void WriteCheckInLines(db::Connection &connection, const db::Recordset &lines, const VisitValues &visit)
{
    SaveCheckInDeclaration(connection, Header(visit), lines);
}

void SaveItemDeclaration(db::Connection &connection, const db::Recordset &lines, const VisitValues &visit)
{
    SaveDeclaration(connection, Header(visit), lines);
}

void DeleteOpenDeclaration(db::Connection &connection, const QString &idNumber)
{
    DeletePendingDeclaration(connection, idNumber);
}

void CopyLines(const db::Recordset &from, db::Recordset &to)
{
    // The fields must be in place before the recordset is opened.
    for (int i = 0; i < from.FieldCount(); ++i)
        to.AppendField(from.FieldName(i), from.Type(i));
    to.Open();
    for (long row = 0; row < from.RecordCount(); ++row) {
        to.AddNew();
        for (int i = 0; i < from.FieldCount(); ++i)
            to.SetField(i, from.ValueAt(row, i));
        to.Update();
    }
    // Adding rows leaves the copy on its last one; callers get it at the first.
    to.MoveFirst();
}

} // namespace desk::records
