#pragma once

#include "platform/report/design.h"

#include <QString>

namespace db {
class Connection;
class Recordset;
}

// The security pass a visitor on site carries: the design "SecurityPass" and
// the rows it prints.
namespace desk::registration {

// The design with its bindings set and the site's name as its title.
report::Design SecurityPassDesign(const QString &title);

// The visit on site of the number joined with its visitor: Name, Company,
// ID, Badge, DateIn, TimeIn, Purpose, Person, Remark. Raises what the
// connection raises.
void OpenSecurityPassData(db::Recordset &rs, db::Connection &connection, const QString &idNumber);

} // namespace desk::registration
