#pragma once

// The statements on Employee: the profile window's, its spreadsheet export
// and import's, the break windows' and the reads other subsystems make (the
// requester list, the name and department of one employee). Each runs on the
// connection it is given; every value is a parameter; errors pass to the
// caller.

#include "platform/core/value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
class KeyedCursor;
class Recordset;
}

namespace desk::records {

// One employee as the windows write it.
struct EmployeeRecord {
    QString empNo;
    QString empName;
    QString empBadge;
    QString empDept;
    QString empEmail;
    QString empHP;
    QString empPhone;
    QString empVehicleNo;
};

// Opens the browse of the employees by number (the profile window's list),
// standing past the last, as KeyedCursor::Open leaves it.
void OpenEmployeeList(db::KeyedCursor &rows, db::Connection &connection);
// Opens every employee, all columns, in the order the database gives, to be
// read once (the spreadsheet export).
void OpenEveryEmployee(db::Recordset &rs, db::Connection &connection);

// The employee the list stands on; Null columns read "".
EmployeeRecord EmployeeOf(const db::KeyedCursor &rows);

// Whether an employee has this number (the database's text comparison).
bool EmployeeExists(db::Connection &connection, const QString &empNo);

// The name of the employee with this number: nothing when there is none,
// Null when the name is.
std::optional<core::Value> EmployeeName(db::Connection &connection, const QString &empNo);

// Every employee number, ascending.
QStringList EmployeeNumbers(db::Connection &connection);

// Adds the employee. Outside a transaction, a change whose answer was lost
// is looked up (EmployeeHolds): done when the server kept it.
void InsertEmployee(db::Connection &connection, const EmployeeRecord &employee);
// Writes every column but the number into the row of employee.empNo;
// false when no row has it. A lost answer is looked up as InsertEmployee's.
bool UpdateEmployee(db::Connection &connection, const EmployeeRecord &employee);

// Whether the employee's row holds every value of the record, as
// InsertEmployee and UpdateEmployee write them.
bool EmployeeHolds(db::Connection &connection, const EmployeeRecord &employee);

// Whether the employee has break or exit-permit rows.
bool HasTrackingRows(db::Connection &connection, const QString &empNo);

// Deletes the employee and, with withTracking, every break and exit-permit
// row of the number, in one transaction (the caller's, when one is open).
// False, deleting nothing, when no employee has the number.
bool DeleteEmployee(db::Connection &connection, const QString &empNo, bool withTracking);

// Every employee number, trimmed, each once, highest first (descending text
// order, as the database compares text).
QStringList EmployeeNumbersHighestFirst(db::Connection &connection);

struct EmployeeNameAndDepartment {
    QString name;       // trimmed
    QString department; // trimmed
};

// The name and department of the employee with that number; nullopt when
// there is none.
std::optional<EmployeeNameAndDepartment> FindEmployeeNameAndDepartment(db::Connection &connection,
                                                                       const QString &employeeNumber);

// The names of the employees a visitor may come to see, as stored, by
// employee number.
QStringList EmployeeNames(db::Connection &connection);

// The department, mail address and mobile number of the employee of the name.
struct EmployeeContact {
    QString department, email, mobile;
};
std::optional<EmployeeContact> FindEmployeeContact(db::Connection &connection, const QString &name);

} // namespace desk::records
