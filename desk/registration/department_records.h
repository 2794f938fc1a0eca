#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace desk::registration {

// Whether the department code may not be deleted: a finished visit or a
// visitor on site names it. Employees are not asked. Indexed probes; errors
// pass to the caller.
bool DepartmentUsed(db::Connection &connection, const QString &code);

} // namespace desk::registration
