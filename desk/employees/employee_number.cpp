/*
 * Refuses a number with an apostrophe anywhere in it.
 */
#include "desk/employees/employee_number.h"

namespace desk {

QString EmployeeNumberProblem(const QString &empNo)
{
    return empNo.contains(QLatin1Char('\'')) ? InvalidEmployeeNumber : QString();
}

} // namespace desk
