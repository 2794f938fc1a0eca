#pragma once

// For the employee tests: the Employee table as text.

#include "desk/base/session.h"

#include "platform/db/recordset.h"

#include <QStringList>

namespace desk::testing {

// Every Employee row by empNo, its fields joined by '|', Null as "-".
inline QStringList EmployeeTableRows()
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM Employee ORDER BY empNo"), {}, DbConnection());
    QStringList rows;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.FieldCount(); ++i)
            fields << (rs.Field(i).IsNull() ? QStringLiteral("-") : rs.Field(i).ToString());
        rows << fields.join(u'|');
    }
    return rows;
}

} // namespace desk::testing
