/*
 * Opens, stores and deletes the rows of a table whose names come from a CodeTable, put straight
 * into the statement text. The two writes give the database layer a lookup as well, which asks
 * RowHolds whether the row stands as the write should have left it.
 */
#include "desk/records/code_records.h"

#include "desk/records/stored_row.h"

#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"

namespace desk::records {

void OpenCodeRows(db::Recordset &rs, db::Connection &connection, const CodeTable &t)
{
    rs.Open(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t.table, t.code), connection);
}

void OpenCodeSearchRows(db::Recordset &rs, db::Connection &connection, const CodeTable &t, bool byDescription)
{
    rs.Open(QStringLiteral("SELECT %1.*, %2 || '(' || %3 || ')' AS %4 FROM %1 ORDER BY %5")
                .arg(t.table, t.description, t.code, t.listed, byDescription ? t.description : t.code),
            connection);
}

void StoreCodeRow(db::Recordset &rs, db::Connection &connection, const CodeTable &t)
{
    db::UpdatedOrLookedUp(
        rs,
        [&] {
            return RowHolds(connection, t.table,
                            {{t.code, db::FieldType::Text, rs.Field(t.code)},
                             {t.description, db::FieldType::Text, rs.Field(t.description)},
                             {t.date, db::FieldType::Date, rs.Field(t.date)}});
        },
        QStringLiteral("code"));
}

void DeleteCodeRow(db::Recordset &rs, db::Connection &connection, const CodeTable &t)
{
    // Taken before the delete, because the lookup runs after it, when the current row of rs may no
    // longer be the one deleted.
    const core::Value code = rs.Field(t.code);
    db::DeletedOrLookedUp(
        rs,
        [&] {
            return !RowHolds(connection, t.table, {{t.code, db::FieldType::Text, code}});
        },
        QStringLiteral("code"));
}

} // namespace desk::records
