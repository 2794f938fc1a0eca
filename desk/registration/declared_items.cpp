/*
 * Keeps the items visitors declare in two tables: one ItemDeclaration_Master row for a declaration
 * and its numbered lines in ItemDeclaration_Details, tied by IDId. Callers hold the lines in a
 * recordset, where the IDId of a row tells the writers whether it is new or already stored.
 * WriteCheckInLines stores the new rows only, while SaveItemDeclaration also rewrites the open
 * declaration and updates rows of other ones. The writers send several statements and open no
 * transaction themselves, so a caller that needs all or nothing must hold one.
 */
#include "declared_items.h"

#include "visit_values.h"

#include "db/connection.h"
#include "db/fieldtype.h"
#include "db/recordset.h"

namespace desk::registration {

namespace {

// One held line as the writes need it.
struct Line {
    // 0 marks a line that belongs to no stored declaration yet.
    qint64 declaration;
    core::Value model, description, qty, remarks;
};

Line LineAt(const db::Recordset &lines, long row)
{
    // Columns are found by name, so the order in which the query returned them does not matter.
    auto at = [&](const char *field) { return lines.ValueAt(row, lines.FieldIndex(QLatin1String(field))); };
    const core::Value id = at("IDId");
    // Filled by position: the order must follow the members of Line, with model ahead of
    // description. A Null IDId becomes 0.
    return {id.isNull() ? 0 : qint64(id.toDouble()), at("Model"), at("Description"), at("Qty"), at("Remarks")};
}

// Returns the IDId of the new row, which the lines need as their key; so the master row is written
// before its lines.
qint64 InsertDeclaration(db::Connection &connection, const VisitValues &visit)
{
    return connection.InsertReturningKey(
        QStringLiteral("INSERT INTO ItemDeclaration_Master (IDNo, Name, Company, KeyedByIn, DateIn, TimeIn) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        {visit.idNumber, visit.name, visit.company, visit.keyedBy, db::coerce(visit.dateIn, db::FieldType::Date),
         visit.timeIn},
        QStringLiteral("IDId"));
}

void InsertLine(db::Connection &connection, qint64 declaration, int lineNo, const Line &line)
{
    // Description comes before Model here, the other way round than in Line; the values follow
    // this column list.
    connection.Execute(QStringLiteral("INSERT INTO ItemDeclaration_Details (IDId, LineNo, Description, Model, Qty, "
                                      "Remarks) VALUES (?, ?, ?, ?, ?, ?)"),
                       {declaration, lineNo, line.description, line.model, line.qty, line.remarks});
}

void DeleteDeclarationLines(db::Connection &connection, qint64 declaration)
{
    connection.Execute(QStringLiteral("DELETE FROM ItemDeclaration_Details WHERE IDId = ?"), {declaration});
}

} // namespace

void LoadLinesStillInside(db::Connection &connection, const QString &idNumber, db::Recordset &lines)
{
    // Takes lines from all declarations of the visitor, whatever their FlagOut, so the rows can
    // carry different IDIds and repeat a LineNo.
    lines.Open(QStringLiteral("SELECT d.* FROM ItemDeclaration_Details d INNER JOIN ItemDeclaration_Master m "
                              "ON m.IDId = d.IDId WHERE m.IDNo = ? AND d.ItemDateOut IS NULL ORDER BY d.LineNo"),
               {idNumber}, connection, db::CursorType::Keyset, db::LockType::ReadOnly);
}

std::optional<qint32> FindOpenItemDeclaration(db::Connection &connection, const QString &idNumber)
{
    // No matching row comes back as Null, which becomes the empty result.
    const core::Value id = connection.ExecuteScalar(
        QStringLiteral("SELECT IDId FROM ItemDeclaration_Master WHERE IDNo = ? AND FlagOut = 0"), {idNumber});
    if (id.isNull())
        return std::nullopt;
    return qint32(id.toLong());
}

// Judged by the lines, not by FlagOut: one line without ItemDateOut is enough, in whichever
// declaration it stands.
bool HasItemsNotTakenOut(db::Connection &connection, const QString &idNumber)
{
    return !connection
                .ExecuteScalar(QStringLiteral("SELECT m.IDId FROM ItemDeclaration_Master m INNER JOIN "
                                              "ItemDeclaration_Details d ON d.IDId = m.IDId "
                                              "WHERE m.IDNo = ? AND d.ItemDateOut IS NULL"),
                               {idNumber})
                .isNull();
}

void WriteCheckInLines(db::Connection &connection, const db::Recordset &lines, const VisitValues &visit)
{
    qint64 declaration = 0;
    int lineNo = 0;
    for (long row = 0; row < lines.RecordCount(); ++row) {
        const Line line = LineAt(lines, row);
        if (line.declaration != 0)
            continue;
        if (lineNo == 0)
            declaration = InsertDeclaration(connection, visit);
        InsertLine(connection, declaration, ++lineNo, line);
    }
}

void SaveItemDeclaration(db::Connection &connection, const db::Recordset &lines, const VisitValues &visit)
{
    const std::optional<qint32> open = FindOpenItemDeclaration(connection, visit.idNumber);
    // An emptied list means that nothing is declared any more, so the open declaration goes as a
    // whole; without one there is nothing to do.
    if (lines.RecordCount() == 0) {
        if (open) {
            DeleteDeclarationLines(connection, *open);
            connection.Execute(QStringLiteral("DELETE FROM ItemDeclaration_Master WHERE IDId = ?"), {*open});
        }
        return;
    }
    // With no open declaration this is 0, and the test in the loop then picks the new lines only.
    const qint64 own = open.value_or(0);
    qint64 declaration = own;
    int lineNo = 0;
    for (long row = 0; row < lines.RecordCount(); ++row) {
        const Line line = LineAt(lines, row);
        if (line.declaration == 0 || line.declaration == own) {
            if (lineNo == 0) {
                if (open)
                    DeleteDeclarationLines(connection, own);
                else
                    declaration = InsertDeclaration(connection, visit);
            }
            InsertLine(connection, declaration, ++lineNo, line);
            continue;
        }
        // A line of another declaration keeps its number, since IDId and LineNo together find its
        // row.
        const core::Value number = lines.ValueAt(row, lines.FieldIndex(QStringLiteral("LineNo")));
        connection.Execute(QStringLiteral("UPDATE ItemDeclaration_Details SET Description = ?, Model = ?, Qty = ?, "
                                          "Remarks = ? WHERE IDId = ? AND LineNo = ?"),
                           {line.description, line.model, line.qty, line.remarks, line.declaration, number});
    }
}

// Without an open declaration nothing happens; declarations already flagged out stay.
void DeleteOpenDeclaration(db::Connection &connection, const QString &idNumber)
{
    if (const std::optional<qint32> open = FindOpenItemDeclaration(connection, idNumber)) {
        connection.Execute(QStringLiteral("DELETE FROM ItemDeclaration_Master WHERE IDId = ?"), {*open});
        DeleteDeclarationLines(connection, *open);
    }
}

void CopyLines(const db::Recordset &from, db::Recordset &to)
{
    // The fields are defined before Open, which is given no query or connection: the copy lives
    // apart from the database. The target must come in closed and without fields.
    for (int i = 0; i < from.FieldCount(); ++i)
        to.AppendField(from.FieldName(i), from.Type(i));
    to.Open();
    for (long row = 0; row < from.RecordCount(); ++row) {
        to.AddNew();
        for (int i = 0; i < from.FieldCount(); ++i)
            to.SetField(i, from.ValueAt(row, i));
        to.Update();
    }
    // Adding rows leaves the last one current, so the copy is set back to its start for the
    // caller.
    to.MoveFirst();
}

} // namespace desk::registration
