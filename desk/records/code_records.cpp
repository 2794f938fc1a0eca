#include "desk/records/code_records.h"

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

} // namespace desk::records
