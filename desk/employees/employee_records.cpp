/*
 * Both reads walk a forward-only, read-only recordset and trim the texts only after the database
 * has selected and ordered them.
 */
#include "desk/employees/employee_records.h"

#include "platform/core/text.h"
#include "platform/db/recordset.h"

namespace desk {

QStringList EmployeeNumbersHighestFirst(db::Connection &connection)
{
    db::Recordset rs;
    // The order is that of text: "9" comes before "10" here.
    rs.Open(QStringLiteral("SELECT DISTINCT empNo FROM Employee ORDER BY empNo DESC"), {}, connection,
            db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    QStringList numbers;
    for (; !rs.Eof(); rs.MoveNext())
        numbers << core::Trim(rs.Field(0).toString());
    return numbers;
}

std::optional<EmployeeNameAndDepartment> FindEmployeeNameAndDepartment(db::Connection &connection,
                                                                       const QString &employeeNumber)
{
    db::Recordset rs;
    // The number goes in as a parameter, so an apostrophe in it cannot end the text of the
    // statement.
    rs.Open(QStringLiteral("SELECT empName, empDept FROM Employee WHERE empNo = ?"), {employeeNumber}, connection,
            db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return EmployeeNameAndDepartment{core::Trim(rs.Field(0).toString()), core::Trim(rs.Field(1).toString())};
}

} // namespace desk
