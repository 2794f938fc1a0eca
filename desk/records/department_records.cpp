/*
 * Answers from the database whether a department code is in use, how it is stored and which codes
 * there are.
 */
#include "desk/records/department_records.h"

#include "desk/base/text_column.h"

#include "platform/db/connection.h"

namespace desk::records {

bool DepartmentUsed(db::Connection &connection, const QString &code)
{
    // Finished visits are asked first, and a hit there saves the second query. The selected value
    // is the constant 1, so a Null answer can only mean that no row matched.
    for (const char *sql :
         {"SELECT 1 FROM RegistrationOut WHERE Dept = ? LIMIT 1", "SELECT 1 FROM Registration WHERE Dept = ? LIMIT 1"})
        if (!connection.ExecuteScalar(QString::fromLatin1(sql), {code}).IsNull())
            return true;
    return false;
}

std::optional<QString> DepartmentCode(db::Connection &connection, const QString &text)
{
    const core::Value code = connection.ExecuteScalar(
        QStringLiteral("SELECT dept_code FROM Department WHERE dept_code = ?"), {text});
    if (code.IsNull())
        return std::nullopt;
    return code.ToString();
}

QStringList DepartmentCodes(db::Connection &connection)
{
    return TextColumn(connection, QStringLiteral("SELECT dept_code FROM Department ORDER BY dept_code"));
}

} // namespace desk::records
