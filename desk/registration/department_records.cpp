/*
 * Answers whether a visit still names a department code, probing one table after the other and
 * stopping at the first hit.
 */
#include "department_records.h"

#include "db/connection.h"

namespace desk::registration {

bool DepartmentUsed(db::Connection &connection, const QString &code)
{
    for (const char *sql :
         {"SELECT 1 FROM RegistrationOut WHERE Dept = ? LIMIT 1", "SELECT 1 FROM Registration WHERE Dept = ? LIMIT 1"})
        if (!connection.ExecuteScalar(QString::fromLatin1(sql), {code}).isNull())
            return true;
    return false;
}

} // namespace desk::registration
