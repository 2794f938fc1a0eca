#pragma once

// Reads of the Employee table for the windows of other subsystems. Each runs
// one statement on the connection it is given; errors pass to the caller.

#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

namespace desk {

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

} // namespace desk
