#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

namespace desk::records {

// Whether the department code may not be deleted: a finished visit or a
// visitor on site names it. Employees are not asked. Indexed probes; errors
// pass to the caller.
bool DepartmentUsed(db::Connection &connection, const QString &code);

// The department code as stored that the text names, compared as the
// database compares text; nullopt when no department has it.
std::optional<QString> DepartmentCode(db::Connection &connection, const QString &text);

// Every department code, as stored, in order: those a visit or an employee
// may be given.
QStringList DepartmentCodes(db::Connection &connection);

} // namespace desk::records
